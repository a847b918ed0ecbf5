#pragma once
// The files of the page folder the simulator serves at the development
// address, answered the same way by the loopback HTTP server and by request
// interception. Only files inside the folder are ever answered.

#include <filesystem>
#include <optional>
#include <string>

namespace hostsim {

struct PageFile {
    std::string contentType;
    std::string body;
};

class PageFiles {
public:
    // `start` is the file the folder's address ("/") answers.
    explicit PageFiles(std::filesystem::path folder, std::string start = "index.html");

    const std::filesystem::path& Folder() const { return folder_; }

    // The file an address path names ("/" is the start file, a folder's path
    // its index.html; a query or fragment is ignored); nothing when it is missing or outside the folder.
    std::optional<PageFile> Find(const std::string& addressPath) const;

    // The path part of an absolute address ("http://localhost:8080/a?b" -> "/a").
    static std::string PathOf(const std::string& address);

    static std::string ContentTypeOf(const std::filesystem::path& file);

private:
    std::filesystem::path folder_;
    std::string start_;
};

}  // namespace hostsim
