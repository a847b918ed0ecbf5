#pragma once
// The simulated machine's drive for both simulated hosts: paths that begin
// with "C:/" or "C:\" name places under a root folder, so a test or the host
// simulator can create the development marker "C:/tavro-dev-environment" or a
// renderings folder without touching the real machine. Other paths are used
// as they are (native). With no root (the Windows build under Wine, where C:
// is real), every path is native.

#include <filesystem>
#include <optional>
#include <string>

namespace simhost {

class SimulatedDrive {
public:
    SimulatedDrive() = default;
    explicit SimulatedDrive(std::filesystem::path root) : root_(std::move(root)) {}

    const std::optional<std::filesystem::path>& Root() const { return root_; }

    // The native path a host path text (UTF-8) names.
    std::filesystem::path ToNative(const std::string& hostPathUtf8) const;

    // The native path of "C:/" + relative (for fixtures: "Renderings/x.jpeg").
    std::filesystem::path UnderDrive(const std::string& relativeUtf8) const;

    // A native path as the UTF-8 text the host reports for it.
    static std::string ToHostText(const std::filesystem::path& native);

private:
    std::optional<std::filesystem::path> root_;
};

}  // namespace simhost
