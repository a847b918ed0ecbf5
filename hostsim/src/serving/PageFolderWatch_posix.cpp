/*
 * Reports page changes through inotify, which watches single folders, so every folder of interest
 * needs its own watch. AddTree places the watches and records which folder each stands for;
 * Changed drains the queued events, turns watch and name back into a path, and calls AddTree again
 * for folders that appear later. Both filter files with CountsAsPageChange.
 */
#include "serving/PageFolderWatch.h"

#include <array>
#include <cstring>
#include <system_error>

#include <sys/inotify.h>
#include <unistd.h>

namespace hostsim {
namespace {

// IN_CLOSE_WRITE reports a finished save, IN_MOVED_TO an editor that writes a temporary file and
// renames it. IN_CREATE is needed for new folders.
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE;

bool SkippedFolder(const std::filesystem::path& folder) {
    const std::string name = folder.filename().string();
    return name == "node_modules" || (!name.empty() && name[0] == '.');
}

}  // namespace

// The path must be relative, or a hidden folder above the page folder would rule out everything.
// "src/app.js" counts; "app.js~" and "node_modules/x/i.js" do not.
bool CountsAsPageChange(const std::filesystem::path& relative) {
    const std::string name = relative.filename().string();
    if (name.empty() || name[0] == '.' || name.back() == '~') return false;
    for (const auto& part : relative.parent_path()) {
        if (SkippedFolder(part)) return false;
    }
    return true;
}

PageFolderWatch::PageFolderWatch(const std::filesystem::path& folder)
    : folder_(folder), descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // The file AddTree finds is ignored here: what is already in the folder is no change.
    if (descriptor_ >= 0) AddTree(folder);
}

PageFolderWatch::~PageFolderWatch() {
    if (descriptor_ >= 0) close(descriptor_);
}

std::optional<std::filesystem::path> PageFolderWatch::AddTree(const std::filesystem::path& top) {
    std::optional<std::filesystem::path> file;
    // The watch comes before the listing, so a file written in between is found by one or the
    // other.
    const int topWatch = inotify_add_watch(descriptor_, top.c_str(), kFolderEvents | IN_ONLYDIR);
    if (topWatch < 0) return file;
    folders_[topWatch] = top;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(top, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code entryError;
        if (it->is_symlink(entryError)) continue;
        if (!it->is_directory(entryError)) {
            if (!file && CountsAsPageChange(it->path().lexically_relative(folder_))) file = it->path();
        } else if (SkippedFolder(it->path())) {
            // Keeps the iterator out of this folder while it goes on with its siblings.
            it.disable_recursion_pending();
        } else {
            const int watch = inotify_add_watch(descriptor_, it->path().c_str(), kFolderEvents | IN_ONLYDIR);
            if (watch >= 0) folders_[watch] = it->path();
        }
    }
    return file;
}

std::optional<std::filesystem::path> PageFolderWatch::Changed() {
    std::optional<std::filesystem::path> first;
    if (descriptor_ < 0) return first;
    alignas(inotify_event) std::array<char, 16384> buffer;
    for (;;) {
        // The descriptor does not block, so an empty queue makes this fail at once and ends the
        // loop.
        const ssize_t got = read(descriptor_, buffer.data(), buffer.size());
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof event;
            // Moves on before any `continue`, or a skipped event would be read forever. The length
            // includes the name's NUL padding: a 16-byte header with len 16 advances 32.
            at += static_cast<ssize_t>(sizeof event + event.len);
            auto folder = folders_.find(event.wd);
            // Events about a watched folder itself carry no name.
            if (folder == folders_.end() || event.len == 0) continue;
            const std::filesystem::path path = folder->second / name;
            std::optional<std::filesystem::path> changed;
            if ((event.mask & IN_ISDIR) != 0) {
                // A new folder is watched too; files that came with it (moved
                // in, or written before its watch began) count.
                if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0 && !SkippedFolder(path)) changed = AddTree(path);
            } else if ((event.mask & IN_CREATE) == 0 && CountsAsPageChange(path.lexically_relative(folder_))) {
                // A file only created is still being written: its closing counts.
                changed = path;
            }
            // Later events are still handled after the first change, since they may bring folders
            // that need watches.
            if (!first) first = changed;
        }
    }
    return first;
}

}  // namespace hostsim
