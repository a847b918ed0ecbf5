/*
 * Translates between host path text and native paths where the system has no drive letters.
 * ToNative answers an empty path for a place the simulated machine cannot reach, and HostForm
 * relies on that to tell such texts apart. Without a root, texts pass through unmapped.
 */
#include <cctype>

#include "DrivePaths.h"
#include "simhost/SimulatedDrive.h"

namespace simhost {

std::filesystem::path SimulatedDrive::ToNative(const std::string& hostText) const {
    if (!root_) return detail::FromUtf8(hostText);
    if (hostText.empty()) return {};
    if (hostText.size() >= 2 && hostText[1] == ':' && std::isalpha(static_cast<unsigned char>(hostText[0]))) {
        if (std::toupper(static_cast<unsigned char>(hostText[0])) != 'C') return {};  // the machine has no other drive
        // Dropping just the two characters "C:" makes "C:\a" and "C:a" the same place, root/a.
        return detail::BelowRoot(*root_, hostText.substr(2));
    }
    // Network paths reach no share from here.
    if (hostText.size() >= 2 && detail::IsSeparator(hostText[0]) && detail::IsSeparator(hostText[1])) return {};
    return detail::BelowRoot(*root_, hostText);
}

std::string SimulatedDrive::ToHostText(const std::filesystem::path& native) const {
    if (!root_) return native.u8string();
    const auto parts = detail::PartsBelow(*root_, native);
    if (!parts) return native.u8string();
    std::string text = "C:\\";
    for (std::size_t i = 0; i < parts->size(); ++i) text += (i ? "\\" : "") + (*parts)[i];
    return text;
}

std::string SimulatedDrive::HostForm(const std::string& hostText) const {
    if (!root_) return hostText;
    const std::filesystem::path native = ToNative(hostText);
    // The round trip also resolves "." and ".."; an unreachable place only has its slashes turned.
    if (!native.empty()) return ToHostText(native);
    std::string text = hostText;
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

}  // namespace simhost
