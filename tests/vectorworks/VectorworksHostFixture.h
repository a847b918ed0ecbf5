#pragma once
// Loads the built TavroPalette into the simulated Vectorworks host, with a
// fresh simulated drive and base folder per test, and drives it the way
// Vectorworks does. Every bridge call made through Call() is followed by the
// check that the plug-in holds no host object it obtained.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tavro/Utf.h"
#include "vwsim/SimulatedVectorworks.h"

namespace vwtest {

namespace fs = std::filesystem;
using nlohmann::json;
using VectorWorks::Extension::GROUPID_ExtensionMenu;
using VectorWorks::Extension::GROUPID_ExtensionWebPalettes;
using VectorWorks::Extension::IEventSink;
using VectorWorks::Extension::IExtensionMenu;
using VectorWorks::Extension::IExtensionWebPalette;
using VectorWorks::Extension::IID_MenuEventSink;
using VectorWorks::Extension::IID_WebJavaScriptProvider;

inline std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

inline std::vector<unsigned char> ReadBytes(const fs::path& path) {
    const std::string text = ReadText(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

inline void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A strings file's bytes as Vectorworks reads them: the byte order mark,
// then the text in UTF-16LE.
inline std::string VWStringsText(const std::string& utf8Text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : tavro::Utf8ToUtf16(utf8Text)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// One "key"<tab>= "value"; line (CRLF) per entry, backslashes and quotes escaped.
inline std::string VWStringsBytes(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text;
    for (const auto& [key, value] : entries) {
        std::string escaped;
        for (const char c : value) {
            if (c == '\\' || c == '"') escaped += '\\';
            escaped += c;
        }
        text += "\"" + key + "\"\t= \"" + escaped + "\";\r\n";
    }
    return VWStringsText(text);
}

inline std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().u8string());
    return names;
}

// The DomainError event the page receives for an error text without
// characters JSON escapes.
inline std::string DomainErrorScript(const std::string& errorText) {
    return R"(window.dispatchWebViewEvent({"action":"DomainError","payload":")" + errorText + R"("});)";
}

// Parameter rows print as their name.
template <class Row, class = decltype(Row::name)>
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

}  // namespace vwtest

namespace vwsim {
inline void PrintTo(const PageEntry& entry, std::ostream* out) {
    *out << (entry.kind == PageEntry::Kind::kScript ? "script " : "registration ")
         << ::testing::PrintToString(entry.text);
}
}  // namespace vwsim

namespace vwtest {

inline std::string RenderDirectoryScript(const std::string& value) {
    return "localStorage.setItem('renderDirectory', '" + value + "');";
}

class VectorworksHostTest : public ::testing::Test {
protected:
    VectorworksHostTest() {
        std::random_device random;
        root_ = fs::temp_directory_path() /
                ("tavro-vw-" + std::to_string(random()) + "-" + std::to_string(random()));
        fs::create_directories(DriveRoot());
        fs::create_directories(BaseFolder());
    }
    ~VectorworksHostTest() override {
        host_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path DriveRoot() const { return root_ / "drive"; }
    // Where folder specifier 3 (user) lies on the drive.
    fs::path BaseFolder() const { return OnDrive("Users/Tester/AppData/Roaming/Nemetschek/Vectorworks/2025"); }
    fs::path CacheFolder() const { return BaseFolder() / "Tavro" / "cache"; }
    fs::path RenderingsFolder() const { return CacheFolder() / "renderings"; }
    fs::path OnDrive(const std::string& relative) const { return Drive().UnderDrive(relative); }
    simhost::SimulatedDrive Drive() const { return simhost::SimulatedDrive(DriveRoot()); }

    // The text the host reports for a native place on the drive: its
    // Windows form (C:\...; under Wine the native path itself).
    std::string HostText(const fs::path& path) const { return Drive().ToHostText(path); }
    // The same with every backslash turned into "/", as the page gets folders.
    std::string PageText(const fs::path& path) const {
        std::string text = HostText(path);
        for (char& c : text)
            if (c == '\\') c = '/';
        return text;
    }

    // Loads the plug-in as built, or a copy of it whose palette name is given.
    vwsim::SimulatedVectorworks& Host(std::optional<std::string> paletteName = std::nullopt) {
        if (!host_ && paletteName)
            return HostWithPaletteStrings(
                VWStringsBytes({{"paletteName", *paletteName}, {"vwPreviewImageSaved", "TavroPreviewImage"}}));
        if (!host_) Load(TAVRO_PLUGIN_PATH);
        return *host_;
    }

    // Loads another plug-in instead.
    vwsim::SimulatedVectorworks& HostFor(const fs::path& plugin) {
        if (!host_) Load(plugin);
        return *host_;
    }

    // Loads a copy of the plug-in whose WebPalette.vwstrings holds these bytes.
    vwsim::SimulatedVectorworks& HostWithPaletteStrings(const std::string& fileBytes) {
        if (!host_) Load(CopyPluginWithPaletteStrings(fileBytes));
        return *host_;
    }

    // Menu command, page loaded, records cleared: ready for bridge calls.
    vwsim::SimulatedVectorworks& OpenPage(std::optional<std::string> paletteName = std::nullopt) {
        auto& host = Host(paletteName);
        host.RunMenuCommand();
        host.PageLoaded();
        host.ClearRecords();
        return host;
    }

    // A page call, then the check that nothing the plug-in obtained is held.
    void Call(const std::string& function, const std::vector<json>& arguments = {}) {
        Host().CallFunction(function.find('.') == std::string::npos ? "tavroIntegrator." + function : function,
                            arguments);
        ExpectNothingHeld();
    }

    void ExpectNothingHeld() {
        auto& host = Host();
        EXPECT_TRUE(host.LiveObjects().empty()) << "still held: " << host.LiveObjects().size() << " host objects, first "
                                                << (host.LiveObjects().empty() ? "" : host.LiveObjects()[0].kind);
        EXPECT_EQ(host.OverReleases(), 0);
        EXPECT_EQ(host.GetRecords().startFoldersReleasedEarly, 0) << "a dialog's start folder was released before it ran";
        // The host's own reference only: the module keeps the singleton uncounted.
        EXPECT_EQ(host.MainInterfaceReferences(), 1);
    }

    // The host hands out no main interface from now on; an entry call makes
    // the plug-in bind again, as the host's next entry call would.
    void WithholdMainInterface() {
        auto& host = Host();
        host.WithholdMainInterface();
        IVWUnknown* none = nullptr;
        host.CallModuleMain(0, VWIID{}, none);
    }

    const std::vector<std::string>& Scripts() { return Host().GetRecords().scripts; }

    vwsim::QueuedDialogAnswerer dialogs_;

private:
    void Load(const fs::path& plugin) {
        host_ = std::make_unique<vwsim::SimulatedVectorworks>(plugin, Drive(), BaseFolder());
        host_->SetDialogAnswerer(&dialogs_);
    }

    fs::path CopyPluginWithPaletteStrings(const std::string& fileBytes) {
        const fs::path built = TAVRO_PLUGIN_PATH;
        const fs::path folder = root_ / "plugin";
        fs::create_directories(folder);
        fs::copy_file(built, folder / built.filename());
        fs::copy(built.parent_path() / "TavroPalette.vwr", folder / "TavroPalette.vwr", fs::copy_options::recursive);
        WriteText(folder / "TavroPalette.vwr/Strings/WebPalette.vwstrings", fileBytes);
        return folder / built.filename();
    }

    fs::path root_;
    std::unique_ptr<vwsim::SimulatedVectorworks> host_;
};

}  // namespace vwtest
