#pragma once
// The development server on the loopback interface: the page folder over
// plain HTTP at 127.0.0.1:<port>, and the scripts on the shelf, served from
// its own thread (it touches no plug-in or browser state, only files and
// shelved texts). It answers only the names the page is served as
// (localhost and 127.0.0.1, with the port): a web site open in the user's
// own browser could otherwise read the folder through a name of its own
// that resolves here (DNS rebinding).

#include <memory>
#include <mutex>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include "serving/PageFiles.h"
#include "page/ScriptShelf.h"

namespace httplib {
class Server;
}

namespace hostsim {

// Where the page folder is served, as the palette's page knows it.
inline constexpr int kDevelopmentPort = 8080;
inline constexpr const char* kDevelopmentAddress = "http://localhost:8080";  // without a trailing "/"

class HttpPageServer {
public:
    // Shelved scripts are served too when a shelf is given.
    explicit HttpPageServer(const PageFiles& files, ScriptShelf* shelf = nullptr);
    ~HttpPageServer();

    // False when the port cannot be bound (taken, or not allowed).
    bool Start(int port);
    // On a port the system picks; the port, or nothing when none can be bound.
    std::optional<int> StartOnAnyPort();
    void Stop();

    // The requests refused since the last call: what the folder does not
    // have, and what it will not answer.
    struct Refused {
        std::string address;  // "http://localhost:8080/missing.js?v=2"
        std::string reason;   // "HTTP 404 Not Found" and the like
    };
    std::vector<Refused> TakeRefused();

private:
    bool ServedAs(const std::string& host) const;
    void Refuse(std::string address, std::string reason);

    const PageFiles& files_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Refused> refused_;
    ScriptShelf* shelf_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};

}  // namespace hostsim
