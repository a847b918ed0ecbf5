#pragma once
// The simulated machine's drive C: for both simulated hosts. The hosts name
// every place in its Windows form ("C:\Users\designer\...", backslashes),
// as the real hosts do on Windows, and map a path text to the native place
// only where they touch the disk.
//
// POSIX: the drive is a root folder. "C:\" and "C:/" texts name places under
// it; so do texts the real machine would resolve on its current drive C: (a
// leading "\" or "/", "C:x", or a relative text, whose current folder is C:\);
// ".." never climbs above the root. Other drives and network paths name no
// place (an empty native path). With no root, texts are native.
//
// Windows (tests under Wine): C: is a real drive, so native paths are already
// in Windows form and are reported as they are; "C:\" texts that do not lie
// under the root are placed under it, so a test still owns its drive.

#include <filesystem>
#include <optional>
#include <string>

namespace simhost {

class SimulatedDrive {
public:
    SimulatedDrive() = default;
    explicit SimulatedDrive(std::filesystem::path root);

    const std::optional<std::filesystem::path>& Root() const { return root_; }

    // The native place a host path text (UTF-8) names; empty when none.
    std::filesystem::path ToNative(const std::string& hostText) const;

    // The native path of "C:\" + relative (for fixtures: "Renderings/x.jpeg").
    std::filesystem::path UnderDrive(const std::string& relativeUtf8) const;

    // The text the host reports for a native place: its Windows form. A
    // place off the drive has none and keeps its native text.
    std::string ToHostText(const std::filesystem::path& native) const;

    // The text the host reports for a path text it was handed.
    std::string HostForm(const std::string& hostText) const;

    // Whether the native place lies on the drive (always, without a root).
    bool Holds(const std::filesystem::path& native) const;

    // "C:\" or "C:/" followed by anything: what dialog answers must name.
    static bool NamesDriveC(const std::string& text);
    // Throws std::invalid_argument unless the text names a place under C:.
    static void RequireDrivePath(const std::string& text, const std::string& what);

    // A folder's host text and a name below it ("a/b" allowed), backslashes.
    static std::string Join(const std::string& folderText, const std::string& relative);

private:
    std::optional<std::filesystem::path> root_;
};

}  // namespace simhost
