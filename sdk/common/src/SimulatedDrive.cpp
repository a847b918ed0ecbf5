#include "simhost/SimulatedDrive.h"

namespace simhost {
namespace {

std::filesystem::path FromUtf8(const std::string& text) {
    // u8path keeps non-ASCII names intact on Windows, where path(std::string)
    // would go through the ANSI code page.
    return std::filesystem::u8path(text);
}

bool NamesDriveC(const std::string& text) {
    return text.size() >= 3 && (text[0] == 'C' || text[0] == 'c') && text[1] == ':' &&
           (text[2] == '/' || text[2] == '\\');
}

}  // namespace

std::filesystem::path SimulatedDrive::ToNative(const std::string& hostPathUtf8) const {
    if (!root_ || !NamesDriveC(hostPathUtf8)) return FromUtf8(hostPathUtf8);
    std::string relative = hostPathUtf8.substr(3);
    for (char& c : relative)
        if (c == '\\') c = '/';
    return *root_ / FromUtf8(relative);
}

std::filesystem::path SimulatedDrive::UnderDrive(const std::string& relativeUtf8) const {
    return ToNative("C:/" + relativeUtf8);
}

std::string SimulatedDrive::ToHostText(const std::filesystem::path& native) {
    return native.u8string();
}

}  // namespace simhost
