#include "tavro/RenderingStore.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string_view>

#include "tavro/BinaryFile.h"
#include "tavro/Utf.h"

namespace tavro {

// Defined in this order in one unit, so the renderings path is always built
// from an initialised cache path.
const std::string kCachePath = "Tavro/cache";
const std::string kRenderingsPath = kCachePath + "/renderings";

namespace {

constexpr const char* kTimestampFormat = "%Y-%m-%d %H-%M-%S";
constexpr const char* kNameSeparator = " - ";
constexpr const char* kRenderingExtension = ".jpeg";

// Folder separators and the characters Windows refuses in file names:
// replacing them keeps the page's name one component of the chosen folder
// (so "../x" or "a/b" cannot lead anywhere else).
bool IsForbiddenInFileName(char32_t c) {
    return c < 0x80 && std::string_view("/\\<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

// Controls, and the embeddings, overrides and isolates that reorder
// displayed text: "x\u202Egpj.exe" would show another extension than the
// file has. The plain direction marks (U+200E, U+200F, U+061C) reorder
// nothing beyond their neighbours and belong to Arabic and Hebrew names.
bool IsControlOrBidi(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Ill-formed bytes go too: a host's lenient decoder could read an overlong
// form such as C0 AF as "/".
std::string OneComponent(std::string_view name) {
    std::string component;
    component.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const std::optional<Utf8Char> c = DecodeUtf8At(name, i);
        const std::size_t length = c ? c->length : 1;
        if (!c || IsForbiddenInFileName(c->value) || IsControlOrBidi(c->value))
            component += '_';
        else
            component.append(name.substr(i, length));
        i += length;
    }
    return component;
}

// Bytes of the page's name that the file name keeps. The timestamp, the
// separator and the extension are ASCII: one unit per byte in either count.
std::size_t KeptNameBytes(std::string_view name, NameCut cut, NameUnits units, std::size_t timestampBytes) {
    if (cut == NameCut::kDirectSave) return Utf8PrefixLength(name, kNameByteLimit);
    const std::size_t fixed = timestampBytes + std::strlen(kNameSeparator) + std::strlen(kRenderingExtension);
    const std::size_t budget = fixed < kComponentLimit ? kComponentLimit - fixed : 0;
    return units == NameUnits::kUtf16Units ? Utf8PrefixLengthInUtf16Units(name, budget)
                                           : Utf8PrefixLength(name, budget);
}

template <class Path>
void WriteImage(const std::string& base64, const Path& path, std::int32_t failureLine) {
    const std::vector<unsigned char> bytes = DecodeBase64(base64);
    if (!ReplaceFileContents(path, bytes)) throw TavroException(kWriteImageFailed, failureLine);
}

}  // namespace

std::string MakeTimestamp() { return MakeTimestamp(std::chrono::system_clock::now()); }

std::string MakeTimestamp(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The plug-ins run on the host's single user-interface thread.
    const std::tm* local = std::localtime(&seconds);
    char text[32] = {};
    if (local == nullptr || std::strftime(text, sizeof text, kTimestampFormat, local) == 0)
        throw std::runtime_error("local time is not available");
    return text;
}

std::string MakeRenderingFileName(const std::string& timestamp, const std::string& name, NameCut cut) {
    return MakeRenderingFileName(timestamp, name, cut, kBuildNameUnits);
}

std::string MakeRenderingFileName(const std::string& timestamp, const std::string& name, NameCut cut,
                                  NameUnits units) {
    // Cut on the page's text, so the direct save keeps exactly its first
    // bytes; replacing never makes the text longer in either count.
    const std::string_view kept(name.data(), KeptNameBytes(name, cut, units, timestamp.size()));
    return timestamp + kNameSeparator + OneComponent(kept) + kRenderingExtension;
}

void WriteImageFile(const std::string& base64, const std::string& utf8Path) {
    WriteImage(base64, utf8Path, kVectorworksWriteImageLine);
}

void WriteImageFile(const std::string& base64, const std::u16string& utf16Path) {
    WriteImage(base64, utf16Path, kArchicadWriteImageLine);
}

bool IsWindowsAbsolutePath(std::string_view path) {
    const auto isSeparator = [&](std::size_t i) { return i < path.size() && (path[i] == '/' || path[i] == '\\'); };
    const char letter = path.empty() ? '\0' : static_cast<char>(path[0] | 0x20);  // ASCII fold, not the locale's
    const bool drive = letter >= 'a' && letter <= 'z' && path.size() >= 2 && path[1] == ':' && isSeparator(2);
    return drive || (isSeparator(0) && isSeparator(1));
}

bool IsAbsolutePagePath(std::string_view path) { return IsWindowsAbsolutePath(path); }

std::string PagePath(std::string hostFullPath) {
    std::replace(hostFullPath.begin(), hostFullPath.end(), '\\', '/');
    return hostFullPath;
}

}  // namespace tavro
