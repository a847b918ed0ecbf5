#pragma once
// What the DevTools connection needs of a browser: whole protocol messages
// both ways. Chromium's pipe is one (ChromiumProcess); the fast tests drive
// the connection, the page machinery and the session loop through a
// scripted fake instead.

#include <optional>
#include <string>

namespace hostsim {

class DevToolsTransport {
public:
    virtual ~DevToolsTransport() = default;

    // Writes one whole message; false when the browser is gone.
    virtual bool Send(const std::string& message) = 0;
    // Blocks until one whole message arrived; nothing once the browser's
    // side has ended. Called from the connection's reader thread only.
    virtual std::optional<std::string> Receive() = 0;
    // Ends the browser; a Receive that waits then answers nothing.
    virtual void Close() = 0;
    // The last lines the browser wrote to its error output, to explain an
    // early end; empty when there are none.
    virtual std::string LastErrorLines() const { return {}; }
};

}  // namespace hostsim
