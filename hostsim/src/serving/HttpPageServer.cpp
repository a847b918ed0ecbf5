#include "serving/HttpPageServer.h"

#include <utility>

#include <httplib.h>
#include <sys/socket.h>

namespace hostsim {

HttpPageServer::HttpPageServer(const PageFiles& files, ScriptShelf* shelf)
    : files_(files), shelf_(shelf), server_(std::make_unique<httplib::Server>()) {
    // The library's default also sets SO_REUSEPORT, which would let a second
    // simulator share the port and answer the other's page requests. Reusing
    // a port left in TIME_WAIT is all we want.
    server_->set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        if (shelf_ != nullptr && ScriptShelf::IsShelfPath(request.path)) {
            if (!shelf_->Serve(request.path, response)) {
                response.status = 404;
                response.set_content("Not found", "text/plain");
            }
        } else if (auto file = files_.Find(request.path)) {
            response.set_header("Cache-Control", "no-store");
            response.set_content(file->body, file->contentType.c_str());
        } else {
            response.status = 404;
            response.set_content("Not found", "text/plain");
            std::lock_guard<std::mutex> lock(mutex_);
            missing_.push_back(request.target);
        }
    });
}

HttpPageServer::~HttpPageServer() { Stop(); }

bool HttpPageServer::Start(int port) {
    if (!server_->bind_to_port("127.0.0.1", port)) return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

std::vector<std::string> HttpPageServer::TakeMissing() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(missing_, {});
}

std::optional<int> HttpPageServer::StartOnAnyPort() {
    const int port = server_->bind_to_any_port("127.0.0.1");
    if (port <= 0) return std::nullopt;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return port;
}

void HttpPageServer::Stop() {
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

}  // namespace hostsim
