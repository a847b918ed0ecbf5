#pragma once
// The development server on the loopback interface: the page folder over
// plain HTTP at 127.0.0.1:<port>, and the scripts on the shelf, served from
// its own thread (it touches no plug-in or browser state, only files and
// shelved texts).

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

    // The addresses ("/missing.js?v=2") asked for since the last call that
    // the folder does not have.
    std::vector<std::string> TakeMissing();

private:
    const PageFiles& files_;
    std::mutex mutex_;
    std::vector<std::string> missing_;
    ScriptShelf* shelf_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};

}  // namespace hostsim
