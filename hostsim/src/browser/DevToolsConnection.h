#pragma once
// The DevTools protocol over the browser's pipe: commands with ids and their
// answers, and the events in the order the browser sent them. A reader
// thread only receives and parses; everything else, and every bridge call
// that an event carries, is handled by the thread that owns the connection.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/ChromiumProcess.h"

namespace hostsim {

using Clock = std::chrono::steady_clock;

// The browser answered a command with an error, or did not answer in time.
class DevToolsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The page a command was meant for is gone: its renderer crashed or was
// killed, or the browser detached it. Thrown at once, not at the deadline.
class PageGone : public DevToolsError {
public:
    using DevToolsError::DevToolsError;
};

// The reason when this event says the page of `sessionId` is gone.
std::optional<std::string> PageGoneReason(const nlohmann::json& event, const std::string& sessionId);

// The string at `key`, or "" when the message lacks it or it is no string:
// the browser's messages are checked, not trusted.
std::string TextAt(const nlohmann::json& object, const char* key);

// The browser ended or closed its pipe.
class BrowserGone : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DevToolsConnection {
public:
    explicit DevToolsConnection(const ChromiumOptions& options);
    ~DevToolsConnection();

    // Sends a command (to the browser, or to an attached page when a session
    // id is given) and waits for its result; events arriving meanwhile are
    // kept for NextEvent in their order. It waits until the session deadline
    // (or 120 s while none is set); a page command ends with PageGone as soon
    // as its page crashes or detaches.
    nlohmann::json Call(const std::string& method, const nlohmann::json& params = nlohmann::json::object(),
                        const std::string& sessionId = {});

    // Sends a command without waiting for it: its answer, whenever it comes,
    // is dropped. False when the browser is gone.
    bool Post(const std::string& method, const nlohmann::json& params, const std::string& sessionId = {});

    // No command waits past this point: --timeout bounds the whole session.
    void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }

    // The next event, or nothing when the deadline passes first.
    std::optional<nlohmann::json> NextEvent(Clock::time_point deadline);

    // Events this handler consumes (it answers true) are handled as soon as
    // they arrive, also while a command waits for its answer: a navigation
    // waits for the request interception that serves its page.
    void SetImmediateHandler(std::function<bool(const nlohmann::json&)> handler) {
        immediate_ = std::move(handler);
    }

    // Commands for this page session end with PageGone once it is gone.
    void Watch(const std::string& sessionId) { watched_.push_back(sessionId); }

    ChromiumProcess& Process() { return *process_; }

    // Sees every message first, on the reader thread; what it takes (it
    // answers true) the connection never sees. For the outside clients of
    // the simulator's DevTools endpoint.
    void SetTap(std::function<bool(const nlohmann::json&)> tap) {
        std::lock_guard<std::mutex> lock(tapMutex_);
        tap_ = std::move(tap);
    }
    // Writes one message as it is; from any thread.
    bool SendText(const std::string& text);

private:
    // The command with that id, written to the browser; false when it is gone.
    bool Send(long id, const std::string& method, const nlohmann::json& params, const std::string& sessionId);
    std::optional<nlohmann::json> Take(Clock::time_point deadline);
    void NoteGone(const nlohmann::json& event);
    void ReadLoop();

    std::unique_ptr<ChromiumProcess> process_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<nlohmann::json> inbox_;
    bool closed_ = false;
    std::deque<nlohmann::json> events_;
    long nextId_ = 0;
    std::map<long, nlohmann::json> answers_;
    std::set<long> posted_;  // commands whose answers nobody waits for
    std::function<bool(const nlohmann::json&)> immediate_;
    std::optional<Clock::time_point> deadline_;
    std::vector<std::string> watched_;
    std::map<std::string, std::string> gone_;  // session id -> why
    std::mutex tapMutex_;
    std::function<bool(const nlohmann::json&)> tap_;
    std::mutex sendMutex_;  // the pipe is written by the owner and by the endpoint
};

}  // namespace hostsim
