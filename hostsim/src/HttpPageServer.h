#pragma once
// The development server on the loopback interface: the page folder over
// plain HTTP at 127.0.0.1:<port>, served from its own thread (it touches no
// plug-in or browser state, only files).

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PageFiles.h"

namespace httplib {
class Server;
}

namespace hostsim {

class HttpPageServer {
public:
    explicit HttpPageServer(const PageFiles& files);
    ~HttpPageServer();

    // False when the port cannot be bound (taken, or not allowed).
    bool Start(int port);
    void Stop();

    // The addresses ("/missing.js?v=2") asked for since the last call that
    // the folder does not have.
    std::vector<std::string> TakeMissing();

private:
    const PageFiles& files_;
    std::mutex mutex_;
    std::vector<std::string> missing_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};

}  // namespace hostsim
