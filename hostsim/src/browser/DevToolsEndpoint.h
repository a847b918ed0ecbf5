#pragma once
// The simulator's own DevTools endpoint for a test framework: a WebSocket
// server on 127.0.0.1 whose only address holds a random token
// (ws://127.0.0.1:<port>/devtools/browser/<token>). Chromium keeps its pipe
// and opens no port, because its own endpoint lets in every local user.
// Whoever holds the token drives the palette's page as the simulator's user
// (each connection through a DevToolsRelay); everyone else gets nothing: no
// listing (/json), no other path, no other Host, no Origin at all (a web page
// always sends one; a test framework does not).

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace hostsim {

class DevToolsEndpoint {
public:
    // Listens on 127.0.0.1:port (0: any free one); `toBrowser` writes one
    // message to Chromium's pipe and may be called from the endpoint's own
    // thread. Throws std::runtime_error when the port cannot be bound.
    DevToolsEndpoint(int port, std::function<void(const std::string&)> toBrowser);
    ~DevToolsEndpoint();
    DevToolsEndpoint(const DevToolsEndpoint&) = delete;
    DevToolsEndpoint& operator=(const DevToolsEndpoint&) = delete;

    int Port() const;
    // The address with the token, to be shown once to whoever started the session.
    std::string Address() const;
    // The address without its token, for records that outlive the session.
    std::string PublicAddress() const;

    // A message from Chromium (any thread); true when it belonged to one of
    // the endpoint's clients, and then the simulator must not see it.
    bool FromBrowser(const nlohmann::json& message);

    // The number of refused connection attempts so far.
    int Refused() const;

    // Ends every client and calls `toBrowser` no more; before the pipe goes.
    void Stop();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A random token of 48 hex digits from the system's random source.
std::string MakeToken();

}  // namespace hostsim
