#pragma once
// One outside DevTools client (a test framework) on the simulator's own pipe
// to Chromium. Chromium sees a single client on the pipe, so the relay gives
// the outside one a browser session of its own (Target.attachToBrowserTarget):
// its commands get ids of the relay's range, its answers and the events of its
// sessions go back to it alone, and it can address no session but its own.
// Nothing of the simulator's session reaches it, and nothing of it the
// simulator.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace hostsim {

class DevToolsRelay {
public:
    // Command ids the simulator itself never reaches; Chromium takes ids as
    // 32-bit integers.
    static constexpr std::int64_t kFirstId = 1'000'000'000;
    static constexpr std::int64_t kLastId = 2'147'483'647;
    static bool InRelayRange(const nlohmann::json& message);

    using Sink = std::function<void(const std::string&)>;
    // `toBrowser` writes one message to the pipe (any thread); `toClient`
    // queues one for the client; `close` ends the client's connection.
    DevToolsRelay(Sink toBrowser, Sink toClient, std::function<void()> close);

    // Asks Chromium for the client's browser session; the client's commands
    // wait until it is there.
    void Open();
    // A text the client sent.
    void FromClient(const std::string& text);
    // A message from Chromium; true when it was this client's.
    bool FromBrowser(const nlohmann::json& message);
    // The client went: its browser session (and with it every session it
    // attached) is detached. Later answers to its commands are still taken.
    void Close();

private:
    struct Pending {
        nlohmann::json clientId;
        bool browserLevel = false;  // sent without a session: answered without one
        bool own = false;           // the relay's own command
    };
    std::int64_t NextId();
    void Forward(nlohmann::json command);
    void Answer(const nlohmann::json& id, int code, const std::string& message);
    void NoteSessions(const nlohmann::json& message);

    std::mutex mutex_;
    Sink toBrowser_;
    Sink toClient_;
    std::function<void()> close_;
    std::string browserSession_;
    std::optional<std::int64_t> attachId_;
    bool closed_ = false;
    std::deque<nlohmann::json> waiting_;  // commands sent before the browser session was there
    std::map<std::int64_t, Pending> pending_;
    std::set<std::string> sessions_;      // sessions the client attached
};

}  // namespace hostsim
