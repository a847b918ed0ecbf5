#include "tavro/RenderingStore.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <stdexcept>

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

// Folder separators, the characters Windows refuses in file names, and
// control characters: replacing them keeps the page's name one component of
// the chosen folder (so "../x" or "a/b" cannot lead anywhere else).
bool IsUnsafeInFileName(unsigned char c) {
    return c < 0x20 || c == 0x7F || std::strchr("/\\<>:\"|?*", c) != nullptr;
}

void WriteBytes(FilePtr file, const std::vector<unsigned char>& bytes, std::int32_t failureLine) {
    if (!file) throw TavroException(kWriteImageFailed, failureLine);
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // Closing flushes: a full disk often shows only here.
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) throw TavroException(kWriteImageFailed, failureLine);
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

std::string MakeRenderingFileName(const std::string& timestamp, const std::string& name, bool cutName) {
    std::string component = cutName ? name.substr(0, Utf8PrefixLength(name, kNameByteLimit)) : name;
    std::replace_if(
        component.begin(), component.end(),
        [](char c) { return IsUnsafeInFileName(static_cast<unsigned char>(c)); }, '_');
    return timestamp + kNameSeparator + component + kRenderingExtension;
}

void WriteImageFile(const std::string& base64, const std::string& utf8Path) {
    const std::vector<unsigned char> bytes = DecodeBase64(base64);
    WriteBytes(OpenBinaryFile(utf8Path, FileMode::kWriteTruncate), bytes, kVectorworksWriteImageLine);
}

void WriteImageFile(const std::string& base64, const std::u16string& utf16Path) {
    const std::vector<unsigned char> bytes = DecodeBase64(base64);
    WriteBytes(OpenBinaryFile(utf16Path, FileMode::kWriteTruncate), bytes, kArchicadWriteImageLine);
}

std::string PagePath(std::string hostFullPath) {
    std::replace(hostFullPath.begin(), hostFullPath.end(), '\\', '/');
    return hostFullPath;
}

}  // namespace tavro
