// The version resources of the packaged libraries, read the way Explorer and
// installers read them (GetFileVersionInfoW, VerQueryValueW).

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavro/Utf.h"

namespace {

struct VersionInfo {
    std::vector<unsigned char> block;

    explicit VersionInfo(const std::wstring& file) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
        if (size == 0) return;
        block.resize(size);
        if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) block.clear();
    }

    // The result points into block, so it is valid only while this object lives and block is
    // unchanged.
    const VS_FIXEDFILEINFO* Fixed() const {
        void* value = nullptr;
        UINT length = 0;
        if (block.empty() || !VerQueryValueW(block.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(value);
    }

    std::string Text(const std::wstring& name) const {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
        if (block.empty() || !VerQueryValueW(const_cast<unsigned char*>(block.data()), path.c_str(), &value, &length))
            return "<none>";
        const wchar_t* text = static_cast<const wchar_t*>(value);
        // The length counts the closing zero.
        const UINT characters = length > 0 && text[length - 1] == 0 ? length - 1 : length;
        return tavro::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), characters));
    }
};

struct Library {
    const char* name;
    const wchar_t* path;
    const char* product;
    const char* description;
};

const Library kLibraries[] = {
    {"TavroPalette.vlb", TAVRO_PACKAGED_VECTORWORKS_W, "Tavro for Vectorworks",
     "Tavro AI rendering palette for Vectorworks 2025"},
    {"Tavro.apx", TAVRO_PACKAGED_ARCHICAD_W, "Quintrel Tavro", "AI rendering software"},
};

TEST(PackagedVersionResources, CarryTheProjectVersionAndTheirNames) {
    unsigned major = 0, minor = 0, patch = 0, tweak = 0;
    // All four parts must be read: a shorter version would leave zeros that the comparisons below
    // take for real numbers.
    ASSERT_EQ(std::sscanf(TAVRO_VERSION, "%u.%u.%u.%u", &major, &minor, &patch, &tweak), 4);
    for (const Library& library : kLibraries) {
        SCOPED_TRACE(library.name);
        const VersionInfo info(library.path);
        const VS_FIXEDFILEINFO* fixed = info.Fixed();
        // ASSERT ends the whole test, so when the first library has no resource the second is not
        // looked at.
        ASSERT_NE(fixed, nullptr) << "no version resource";
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS, major << 16 | minor);
        EXPECT_EQ(fixed->dwFileVersionLS, patch << 16 | tweak);
        EXPECT_EQ(fixed->dwProductVersionMS, major << 16 | minor);
        EXPECT_EQ(fixed->dwProductVersionLS, patch << 16 | tweak);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
        EXPECT_EQ(info.Text(L"FileVersion"), TAVRO_VERSION);
        EXPECT_EQ(info.Text(L"ProductVersion"), TAVRO_VERSION);
        EXPECT_EQ(info.Text(L"ProductName"), library.product);
        EXPECT_EQ(info.Text(L"FileDescription"), library.description);
        EXPECT_EQ(info.Text(L"OriginalFilename"), library.name);
        EXPECT_EQ(info.Text(L"CompanyName"), "Quintrel");
    }
}

}  // namespace
