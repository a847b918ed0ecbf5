/*
 * Answers GET requests on the loopback interface from a thread of its own. A request passes the
 * Host check first, then goes to the script shelf if its path is the shelf's, and otherwise to the
 * page folder. Refusals by the Host check or the folder gather in a list under a mutex, which
 * another thread empties through TakeRefused. Starting binds the port before the thread exists,
 * and stopping ends the listening before joining it.
 */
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
        const std::string host = request.get_header_value("Host");
        if (!ServedAs(host)) {
            response.status = 403;
            response.set_content("Forbidden", "text/plain");
            Refuse("http://" + host + request.target, "HTTP 403 Forbidden (the Host " + host + " is not the page's)");
            return;
        }
        // This comes before the folder because the shelf's prefix begins with a dot, which
        // PageFiles refuses by default. A miss here is a plain 404 and is not recorded among the
        // refusals.
        if (shelf_ != nullptr && ScriptShelf::IsShelfPath(request.path)) {
            if (!shelf_->Serve(request.path, response)) {
                response.status = 404;
                response.set_content("Not found", "text/plain");
            }
            return;
        }
        // The library's own decoding of the path would hide a bad escape or a NUL.
        PageAnswer answer = files_.Answer(request.target);
        if (answer.file) {
            response.set_header("Cache-Control", "no-store");
            response.set_content(answer.file->body, answer.file->contentType.c_str());
            return;
        }
        response.status = answer.status;
        response.set_content(answer.status == 400 ? "Bad request" : answer.status == 403 ? "Forbidden" : "Not found",
                             "text/plain");
        Refuse(kDevelopmentAddress + request.target, answer.reason);
    });
}

bool HttpPageServer::ServedAs(const std::string& host) const {
    std::string name = host;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int port : {kDevelopmentPort, port_}) {
        const std::string suffix = ":" + std::to_string(port);
        if (name == "localhost" + suffix || name == "127.0.0.1" + suffix) return true;
    }
    return false;
}

void HttpPageServer::Refuse(std::string address, std::string reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    refused_.push_back({std::move(address), std::move(reason)});
}

HttpPageServer::~HttpPageServer() { Stop(); }

bool HttpPageServer::Start(int port) {
    if (!server_->bind_to_port("127.0.0.1", port)) return false;
    // Set before the thread starts, so the handler can read it in ServedAs without a lock.
    port_ = port;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

std::vector<HttpPageServer::Refused> HttpPageServer::TakeRefused() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(refused_, {});
}

std::optional<int> HttpPageServer::StartOnAnyPort() {
    const int port = server_->bind_to_any_port("127.0.0.1");
    if (port <= 0) return std::nullopt;
    port_ = port;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return port;
}

void HttpPageServer::Stop() {
    // Not joinable before a start or after an earlier Stop, so the destructor can call this again.
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

}  // namespace hostsim
