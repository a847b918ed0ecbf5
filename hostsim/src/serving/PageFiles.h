#pragma once
// The files of the page folder the simulator serves at the development
// address, answered the same way by the loopback HTTP server and by request
// interception. Only files inside the folder are ever answered, and no dot-file
// or dot-folder (.env, .git/) unless asked: a page folder is often a project.

#include <filesystem>
#include <optional>
#include <string>

namespace hostsim {

struct PageFile {
    std::string contentType;
    std::string body;
};

// What an address path gets: the file, or the status and why.
struct PageAnswer {
    int status = 200;       // 200, or 400, 403, 404
    std::string reason;     // "HTTP 404 Not Found" and the like; empty with a file
    std::optional<PageFile> file;
};

class PageFiles {
public:
    // `start` is the file the folder's address ("/") answers.
    explicit PageFiles(std::filesystem::path folder, std::string start = "index.html", bool serveDotfiles = false);

    const std::filesystem::path& Folder() const { return folder_; }

    // The file an address path names ("/" is the start file, a folder's path
    // its index.html; a query or fragment is ignored); nothing when it is missing or outside the folder.
    std::optional<PageFile> Find(const std::string& addressPath) const { return Answer(addressPath).file; }
    // The same with the refusal: a malformed path (a bad %-escape, a NUL) is
    // 400, a dot-file 403, anything missing or outside the folder 404.
    PageAnswer Answer(const std::string& addressPath) const;

    // The path part of an absolute address ("http://localhost:8080/a?b" -> "/a").
    static std::string PathOf(const std::string& address);

    static std::string ContentTypeOf(const std::filesystem::path& file);

private:
    std::filesystem::path folder_;
    std::string start_;
    bool serveDotfiles_;
};

}  // namespace hostsim
