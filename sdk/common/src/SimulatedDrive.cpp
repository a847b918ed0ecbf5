/*
 * Maps places on a simulated C: drive to native paths below a root folder, by the text of the
 * paths and without looking at the disk. ToNative, written per platform, hands the text after the
 * drive letter to BelowRoot; Holds asks PartsBelow the reverse question, whether a native path
 * lies below the root. With no root set nothing is mapped and Holds accepts every path.
 */
#include "simhost/SimulatedDrive.h"

#include <stdexcept>

#include "DrivePaths.h"

namespace simhost {
namespace detail {

std::filesystem::path BelowRoot(const std::filesystem::path& root, const std::string& relative) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = start;
        while (end < relative.size() && !IsSeparator(relative[end])) ++end;
        const std::string part = relative.substr(start, end - start);
        if (part == "..") {
            // A ".." with nothing left to remove is dropped, so the parts cannot climb past the
            // root: "a/../../b" ends as root/b.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::filesystem::path native = root;
    for (const std::string& part : parts) native /= FromUtf8(part);
    return native;
}

std::optional<std::vector<std::string>> PartsBelow(const std::filesystem::path& root,
                                                   const std::filesystem::path& native) {
    const std::filesystem::path normalRoot = root.lexically_normal();
    const std::filesystem::path normalPath = native.lexically_normal();
    auto r = normalRoot.begin();
    auto p = normalPath.begin();
    for (; r != normalRoot.end(); ++r, ++p) {
        if (r->empty()) continue;  // the trailing separator of "root/"
        if (p == normalPath.end() || *r != *p) return std::nullopt;
    }
    // An empty list is still a success, for the root itself; nullopt alone means outside.
    std::vector<std::string> parts;
    for (; p != normalPath.end(); ++p)
        if (!p->empty()) parts.push_back(p->u8string());
    return parts;
}

}  // namespace detail

SimulatedDrive::SimulatedDrive(std::filesystem::path root) : root_(root.lexically_normal()) {}

std::filesystem::path SimulatedDrive::UnderDrive(const std::string& relativeUtf8) const {
    return ToNative("C:\\" + relativeUtf8);
}

bool SimulatedDrive::Holds(const std::filesystem::path& native) const {
    return !root_ || detail::PartsBelow(*root_, native).has_value();
}

bool SimulatedDrive::NamesDriveC(const std::string& text) {
    // The separator is required, so "C:" and "C:temp" are both refused.
    return text.size() >= 3 && (text[0] == 'C' || text[0] == 'c') && text[1] == ':' && detail::IsSeparator(text[2]);
}

void SimulatedDrive::RequireDrivePath(const std::string& text, const std::string& what) {
    if (!NamesDriveC(text))
        throw std::invalid_argument(what + " must name a place under C:/ or C:\\, not \"" + text + "\"");
}

std::string SimulatedDrive::Join(const std::string& folderText, const std::string& relative) {
    std::string joined = folderText;
    if (!joined.empty() && !detail::IsSeparator(joined.back())) joined += '\\';
    // Only the relative part has its slashes turned; the folder keeps its own: "C:/a" with "b/c"
    // gives "C:/a\b\c".
    for (char c : relative) joined += c == '/' ? '\\' : c;
    return joined;
}

}  // namespace simhost
