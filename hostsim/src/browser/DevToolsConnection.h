#pragma once
// The DevTools protocol over a transport (Chromium's pipe, or a fake in the
// fast tests): commands with ids and their answers, and the events in the
// order the browser sent them. A reader thread only receives and parses;
// everything else, and every bridge call that an event carries, is handled
// by the thread that owns the connection.
//
// Every event is shown to the page's observer the moment the owner thread
// takes it, also while a command waits: the page's document is known as it
// changes, not when the session loop reaches the event. A command meant for
// one document ends (DocumentGone) as soon as that document is gone, and its
// answer, whenever it comes, is dropped.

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

#include "browser/DevToolsTransport.h"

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

// The document a command was meant for is gone (the page navigated or
// reloaded): nothing failed, the page just moved on.
class DocumentGone : public DevToolsError {
public:
    using DevToolsError::DevToolsError;
};

// Why a command for a document that is gone did not reach it.
inline constexpr const char* kDocumentChanged = "the page's document changed";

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

// Why a command's document is gone, or nothing while it stays.
using Abandoned = std::function<std::optional<std::string>()>;

struct Command {
    std::string method;
    nlohmann::json params = nlohmann::json::object();
    std::string sessionId;  // a page's, or empty for the browser
    // What the command moves besides its own text (a fetch the page makes
    // for it): its time grows with that and with its own length.
    std::size_t transferBytes = 0;
    // Asked before it is sent and after every message that arrives while
    // it waits; a reason ends it with DocumentGone.
    Abandoned abandoned;
};

class DevToolsConnection {
public:
    // Each command gets this long, and a second more per MiB it moves.
    static constexpr std::chrono::seconds kCommandTimeout{30};

    explicit DevToolsConnection(std::unique_ptr<DevToolsTransport> transport);
    ~DevToolsConnection();

    // Sends a command and waits for its result; events arriving meanwhile
    // are shown to the observer and kept for NextEvent in their order. It
    // waits for its own time (kCommandTimeout, scaled by size) and never
    // past the session deadline; a page command ends with PageGone as soon
    // as its page crashes or detaches.
    nlohmann::json Call(const Command& command);
    nlohmann::json Call(const std::string& method, const nlohmann::json& params = nlohmann::json::object(),
                        const std::string& sessionId = {}) {
        Command command;
        command.method = method;
        command.params = params;
        command.sessionId = sessionId;
        return Call(command);
    }

    // Sends a command without waiting for it: its answer, whenever it comes,
    // is dropped. False when the browser is gone.
    bool Post(const std::string& method, const nlohmann::json& params, const std::string& sessionId = {});

    // No command waits past this point: --timeout bounds the whole session.
    void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }
    // The base of every command's own time (tests make it short).
    void SetCommandTimeout(std::chrono::milliseconds timeout) { commandTimeout_ = timeout; }

    // The next event, or nothing when the deadline passes first.
    std::optional<nlohmann::json> NextEvent(Clock::time_point deadline);

    // Sees every event first, as it arrives, those already kept included:
    // the owner of the page's life.
    void SetObserver(std::function<void(const nlohmann::json&)> observer);

    // Events this handler consumes (it answers true) are handled as soon as
    // they arrive, also while a command waits for its answer: a navigation
    // waits for the request interception that serves its page.
    void SetImmediateHandler(std::function<bool(const nlohmann::json&)> handler) {
        immediate_ = std::move(handler);
    }

    // Takes everything that arrived already, without waiting: the observer
    // then knows what the browser has said so far.
    void CatchUp();

    // Commands for this page session end with PageGone once it is gone.
    void Watch(const std::string& sessionId) { watched_.push_back(sessionId); }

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
    // A message the owner thread took: an answer is kept for its command
    // (or dropped), an event observed and handled or kept; true for events.
    bool Dispatch(nlohmann::json message);
    void NoteGone(const nlohmann::json& event);
    // The reason a BrowserGone names.
    std::string Gone(const std::string& how);
    void ReadLoop();

    std::unique_ptr<DevToolsTransport> transport_;
    std::mutex sendMutex_;  // the pipe is written by the owner and by the endpoint
    std::mutex tapMutex_;
    std::function<bool(const nlohmann::json&)> tap_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<nlohmann::json> inbox_;
    bool closed_ = false;
    bool heard_ = false;  // a message came from the browser
    std::deque<nlohmann::json> events_;
    long nextId_ = 0;
    std::map<long, nlohmann::json> answers_;
    std::set<long> posted_;  // commands whose answers nobody waits for
    std::function<void(const nlohmann::json&)> observer_;
    std::function<bool(const nlohmann::json&)> immediate_;
    std::optional<Clock::time_point> deadline_;
    std::chrono::milliseconds commandTimeout_ = kCommandTimeout;
    std::vector<std::string> watched_;
    std::map<std::string, std::string> gone_;  // session id -> why
};

}  // namespace hostsim
