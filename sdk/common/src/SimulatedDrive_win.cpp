#include "DrivePaths.h"
#include "simhost/SimulatedDrive.h"

namespace simhost {

std::filesystem::path SimulatedDrive::ToNative(const std::string& hostText) const {
    const std::filesystem::path native = detail::FromUtf8(hostText);
    // Places the host reported itself lie under the root already, on the real C:.
    if (!root_ || !NamesDriveC(hostText) || Holds(native)) return native;
    return detail::BelowRoot(*root_, hostText.substr(3));
}

std::string SimulatedDrive::ToHostText(const std::filesystem::path& native) const {
    return std::filesystem::path(native).make_preferred().u8string();
}

std::string SimulatedDrive::HostForm(const std::string& hostText) const { return ToHostText(ToNative(hostText)); }

}  // namespace simhost
