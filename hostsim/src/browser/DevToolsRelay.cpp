/*
 * Puts one outside client on a pipe shared with the simulator by rewriting ids and sessions both
 * ways. Open asks for a browser session, and what FromClient accepts before the answer waits in a
 * queue. Forward then swaps the client's id for one of the relay's and notes the pair in pending_,
 * which FromBrowser uses to turn the answer back. Events are matched by session id instead. One
 * mutex guards all of this state, so the public calls may come from different threads.
 */
#include "browser/DevToolsRelay.h"

#include <atomic>
#include <utility>

namespace hostsim {
namespace {

// Shared by every client of one simulator, so that two never share an id.
std::atomic<std::int64_t> gNextId{DevToolsRelay::kFirstId};

// The pointer leads into the message itself, so it holds only while that message lives unchanged.
// A sessionId that is not a text counts as none.
const std::string* SessionOf(const nlohmann::json& message) {
    auto found = message.find("sessionId");
    return found != message.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

// Bytes that are not valid UTF-8 become replacement characters; the default handler would throw in
// the middle of relaying.
std::string Dump(const nlohmann::json& message) {
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool DevToolsRelay::InRelayRange(const nlohmann::json& message) {
    auto id = message.find("id");
    if (id == message.end() || !id->is_number_integer()) return false;
    const std::int64_t value = id->get<std::int64_t>();
    return value >= kFirstId && value <= kLastId;
}

// All three callbacks run with mutex_ held, and it is not recursive: none may call back into this
// relay on the same thread.
DevToolsRelay::DevToolsRelay(Sink toBrowser, Sink toClient, std::function<void()> close)
    : toBrowser_(std::move(toBrowser)), toClient_(std::move(toClient)), close_(std::move(close)) {}

std::int64_t DevToolsRelay::NextId() {
    std::int64_t id = gNextId.fetch_add(1);
    if (id > kLastId) {
        // Over a billion commands in one simulator run: start the range again;
        // the ids of that long ago are answered.
        gNextId.store(kFirstId + 1);
        id = kFirstId;
    }
    return id;
}

void DevToolsRelay::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The id and its pending entry are in place before the command is written, so an answer on
    // another thread finds them.
    attachId_ = NextId();
    pending_[*attachId_] = Pending{nullptr, false, true};
    toBrowser_(Dump({{"id", *attachId_}, {"method", "Target.attachToBrowserTarget"}}));
}

void DevToolsRelay::Answer(const nlohmann::json& id, int code, const std::string& message) {
    toClient_(Dump({{"id", id}, {"error", {{"code", code}, {"message", message}}}}));
}

void DevToolsRelay::FromClient(const std::string& text) {
    // With exceptions off, a broken text gives a discarded value, answered below with a null id.
    nlohmann::json command = nlohmann::json::parse(text, nullptr, false);
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    if (command.is_discarded() || !command.is_object()) {
        Answer(nullptr, -32700, "Message must be a valid JSON object");
        return;
    }
    auto id = command.find("id");
    if (id == command.end() || !id->is_number_integer()) {
        Answer(id == command.end() ? nlohmann::json() : *id, -32600, "Message must have integer 'id' property");
        return;
    }
    auto method = command.find("method");
    if (method == command.end() || !method->is_string()) {
        Answer(*id, -32600, "Message must have string 'method' property");
        return;
    }
    if (command.contains("sessionId")) {
        const std::string* session = SessionOf(command);
        // Only what the client attached itself: never the simulator's page.
        if (session == nullptr || sessions_.count(*session) == 0) {
            Answer(*id, -32001, "Session with given id not found.");
            return;
        }
    }
    // sessions_ fills only after the browser session is there, so whatever waits here is a command
    // without a session.
    if (browserSession_.empty()) {
        waiting_.push_back(std::move(command));
    } else {
        Forward(std::move(command));
    }
}

// The caller holds mutex_. A client's command 5 without a session may go out as 1000000007 with
// browserSession_ added; pending_ keeps the 5 and the fact that no session was named.
void DevToolsRelay::Forward(nlohmann::json command) {
    const std::int64_t id = NextId();
    const bool browserLevel = !command.contains("sessionId");
    pending_[id] = Pending{command["id"], browserLevel, false};
    command["id"] = id;
    if (browserLevel) command["sessionId"] = browserSession_;
    toBrowser_(Dump(command));
}

// Sessions the client attached become its own: announced in an event of one
// of its sessions, or named in an answer to its attach command.
void DevToolsRelay::NoteSessions(const nlohmann::json& message) {
    auto method = message.find("method");
    auto params = message.find("params");
    if (method == message.end() || !method->is_string() || params == message.end() || !params->is_object()) return;
    const std::string* session = SessionOf(*params);
    if (session == nullptr) return;
    if (*method == "Target.attachedToTarget") sessions_.insert(*session);
    if (*method == "Target.detachedFromTarget") sessions_.erase(*session);
}

bool DevToolsRelay::FromBrowser(const nlohmann::json& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (InRelayRange(message)) {
        auto found = pending_.find(message["id"].get<std::int64_t>());
        if (found == pending_.end()) return false;
        // Copied because the erase ends the entry. A second answer with the same id finds nothing
        // and is reported as not this client's.
        const Pending pending = found->second;
        pending_.erase(found);
        if (pending.own) {
            if (attachId_ && message["id"] == *attachId_) {
                const nlohmann::json* result = message.contains("result") ? &message["result"] : nullptr;
                const std::string* session = result && result->is_object() ? SessionOf(*result) : nullptr;
                // An attach answer without a session, such as an error, leaves the client nothing
                // to talk to, so its connection is ended.
                if (session == nullptr || closed_) {
                    if (!closed_ && close_) close_();
                    return true;
                }
                // Set before the queue is emptied, because Forward reads it. The lock is held
                // throughout, so no newer command overtakes the waiting ones.
                browserSession_ = *session;
                while (!waiting_.empty()) {
                    Forward(std::move(waiting_.front()));
                    waiting_.pop_front();
                }
            }
            return true;
        }
        // A late answer still counts as this client's, which keeps it from being taken for the
        // simulator's.
        if (closed_) return true;
        nlohmann::json answer = message;
        answer["id"] = pending.clientId;
        if (pending.browserLevel) answer.erase("sessionId");
        if (const nlohmann::json* result = answer.contains("result") ? &answer["result"] : nullptr;
            result != nullptr && result->is_object()) {
            // Noted under the lock that also covers the sending, so the client's first command on
            // the new session passes the check in FromClient.
            if (const std::string* session = SessionOf(*result)) sessions_.insert(*session);
        }
        toClient_(Dump(answer));
        return true;
    }
    const std::string* session = SessionOf(message);
    if (session == nullptr || browserSession_.empty()) return false;
    if (*session == browserSession_) {
        if (closed_) return true;
        NoteSessions(message);
        nlohmann::json event = message;
        // The client never learns of its browser session: events of it go out as if they had no
        // session, while those of attached sessions keep their id.
        event.erase("sessionId");
        toClient_(Dump(event));
        return true;
    }
    if (sessions_.count(*session) == 0) return false;
    if (closed_) return true;
    NoteSessions(message);
    toClient_(Dump(message));
    return true;
}

void DevToolsRelay::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    closed_ = true;
    waiting_.clear();
    if (browserSession_.empty()) return;
    const std::int64_t id = NextId();
    // Marked as the relay's own, so FromBrowser takes the answer and passes it to nobody.
    pending_[id] = Pending{nullptr, false, true};
    toBrowser_(Dump({{"id", id}, {"method", "Target.detachFromTarget"}, {"params", {{"sessionId", browserSession_}}}}));
}

}  // namespace hostsim
