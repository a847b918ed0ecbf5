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
#include <stdexcept>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "ChromiumProcess.h"

namespace hostsim {

using Clock = std::chrono::steady_clock;

// The browser answered a command with an error, or did not answer in time.
class DevToolsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    // (or 120 s while none is set).
    nlohmann::json Call(const std::string& method, const nlohmann::json& params = nlohmann::json::object(),
                        const std::string& sessionId = {});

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

    ChromiumProcess& Process() { return *process_; }

private:
    std::optional<nlohmann::json> Take(Clock::time_point deadline);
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
    std::function<bool(const nlohmann::json&)> immediate_;
    std::optional<Clock::time_point> deadline_;
};

}  // namespace hostsim
