#pragma once
// The page folder of an interactive session, watched for what a web
// developer does to it: a file saved, created, moved in or deleted anywhere
// under it. Hidden files and editors' backup files (".x.swp", "x~") do not
// count, nor do the folders a package manager or version control fills.

#include <filesystem>
#include <map>
#include <optional>

namespace hostsim {

class PageFolderWatch {
public:
    // Watches the folder and every folder under it from now on. Watching
    // nothing (the folder is gone, the system allows no more watches) is no
    // error: the page just does not reload.
    explicit PageFolderWatch(const std::filesystem::path& folder);
    ~PageFolderWatch();
    PageFolderWatch(const PageFolderWatch&) = delete;
    PageFolderWatch& operator=(const PageFolderWatch&) = delete;

    // The first file changed since the last call, without waiting; nothing
    // when none did. Every change up to now is taken.
    std::optional<std::filesystem::path> Changed();

private:
    // Watches the folder and those under it; the first file found in them
    // that counts as the page's.
    std::optional<std::filesystem::path> AddTree(const std::filesystem::path& top);

    std::filesystem::path folder_;
    int descriptor_ = -1;
    std::map<int, std::filesystem::path> folders_;  // watch -> folder
};

// Whether a change to this file (relative to the page folder) is a change
// to the page.
bool CountsAsPageChange(const std::filesystem::path& relative);

}  // namespace hostsim
