#include "browser/DevToolsConnection.h"

#include <cstdio>
#include <cstdlib>

namespace hostsim {
namespace {

// TAVRO_HOSTSIM_PROTOCOL_LOG=FILE writes the start of every message both
// ways, for finding out what the browser was asked and said.
std::FILE* ProtocolLog() {
    static std::FILE* log = [] {
        const char* path = std::getenv("TAVRO_HOSTSIM_PROTOCOL_LOG");
        return path != nullptr && *path != '\0' ? std::fopen(path, "w") : nullptr;
    }();
    return log;
}

void LogMessage(const char* direction, const std::string& text) {
    if (std::FILE* log = ProtocolLog()) {
        std::fprintf(log, "%s %.300s\n", direction, text.c_str());
        std::fflush(log);
    }
}

}  // namespace

std::string TextAt(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<std::string> PageGoneReason(const nlohmann::json& event, const std::string& sessionId) {
    if (sessionId.empty()) return std::nullopt;
    const std::string method = TextAt(event, "method");
    const nlohmann::json params = event.contains("params") ? event["params"] : nlohmann::json::object();
    if (TextAt(event, "sessionId") == sessionId) {
        if (method == "Inspector.targetCrashed") return "the page's renderer crashed";
        if (method == "Inspector.detached") {
            const std::string why = TextAt(params, "reason");
            return "the page's renderer is gone" + (why.empty() ? std::string() : " (" + why + ")");
        }
    }
    if (method == "Target.detachedFromTarget" && TextAt(params, "sessionId") == sessionId) {
        return "the palette's page was closed";
    }
    return std::nullopt;
}

DevToolsConnection::DevToolsConnection(const ChromiumOptions& options)
    : process_(std::make_unique<ChromiumProcess>(options)) {
    reader_ = std::thread([this] { ReadLoop(); });
}

DevToolsConnection::~DevToolsConnection() {
    process_->Stop();
    if (reader_.joinable()) reader_.join();
}

void DevToolsConnection::ReadLoop() {
    while (auto text = process_->Receive()) {
        LogMessage("<-", *text);
        nlohmann::json message = nlohmann::json::parse(*text, nullptr, false);
        // Only objects are protocol messages; anything else is dropped here
        // so no reader has to check.
        if (message.is_discarded() || !message.is_object()) continue;
        {
            std::lock_guard<std::mutex> tapLock(tapMutex_);
            if (tap_ && tap_(message)) continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        inbox_.push_back(std::move(message));
        arrived_.notify_one();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    arrived_.notify_one();
}

std::optional<nlohmann::json> DevToolsConnection::Take(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_until(lock, deadline, [this] { return !inbox_.empty() || closed_; });
    if (!inbox_.empty()) {
        nlohmann::json message = std::move(inbox_.front());
        inbox_.pop_front();
        return message;
    }
    if (closed_) throw BrowserGone("Chromium ended unexpectedly (its DevTools pipe closed)");
    return std::nullopt;
}

nlohmann::json DevToolsConnection::Call(const std::string& method, const nlohmann::json& params,
                                        const std::string& sessionId) {
    if (auto gone = gone_.find(sessionId); gone != gone_.end()) throw PageGone(gone->second);
    const long id = ++nextId_;
    if (!Send(id, method, params, sessionId)) {
        throw BrowserGone("Chromium ended unexpectedly (could not send " + method + ")");
    }
    const Clock::time_point deadline = deadline_ ? *deadline_ : Clock::now() + std::chrono::seconds(120);
    for (;;) {
        // An immediate handler may have sent (and waited for) a command of its
        // own while this one waited; an answer it took for us is kept here.
        if (auto kept = answers_.find(id); kept != answers_.end()) {
            nlohmann::json answer = std::move(kept->second);
            answers_.erase(kept);
            if (answer.contains("error")) {
                const nlohmann::json& error = answer["error"];
                throw DevToolsError(method + " failed: " +
                                    (error.is_object() && error.contains("message") && error["message"].is_string()
                                         ? error["message"].get<std::string>()
                                         : error.dump()));
            }
            if (!answer.contains("result") || !answer["result"].is_object()) return nlohmann::json::object();
            return std::move(answer["result"]);
        }
        std::optional<nlohmann::json> message = Take(deadline);
        if (!message) throw DevToolsError("Chromium did not answer " + method + " in time");
        if (!message->contains("id")) {
            NoteGone(*message);
            if (!(immediate_ && immediate_(*message))) events_.push_back(std::move(*message));
            if (auto gone = gone_.find(sessionId); gone != gone_.end()) throw PageGone(gone->second);
            continue;
        }
        if (!(*message)["id"].is_number_integer()) continue;
        const long answered = (*message)["id"].get<long>();
        if (posted_.erase(answered) != 0) continue;
        answers_[answered] = std::move(*message);
    }
}

bool DevToolsConnection::Post(const std::string& method, const nlohmann::json& params, const std::string& sessionId) {
    const long id = ++nextId_;
    posted_.insert(id);
    if (Send(id, method, params, sessionId)) return true;
    posted_.erase(id);
    return false;
}

bool DevToolsConnection::Send(long id, const std::string& method, const nlohmann::json& params,
                              const std::string& sessionId) {
    nlohmann::json command = {{"id", id}, {"method", method}, {"params", params}};
    if (!sessionId.empty()) command["sessionId"] = sessionId;
    const std::string text = command.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return SendText(text);
}

bool DevToolsConnection::SendText(const std::string& text) {
    LogMessage("->", text);
    std::lock_guard<std::mutex> lock(sendMutex_);
    return process_->Send(text);
}

void DevToolsConnection::NoteGone(const nlohmann::json& event) {
    for (const std::string& session : watched_) {
        if (gone_.count(session) != 0) continue;
        if (auto reason = PageGoneReason(event, session)) gone_[session] = *reason;
    }
}

std::optional<nlohmann::json> DevToolsConnection::NextEvent(Clock::time_point deadline) {
    if (!events_.empty()) {
        nlohmann::json event = std::move(events_.front());
        events_.pop_front();
        return event;
    }
    for (;;) {
        std::optional<nlohmann::json> message = Take(deadline);
        if (!message) return std::nullopt;
        if (message->contains("id")) {
            if ((*message)["id"].is_number_integer()) posted_.erase((*message)["id"].get<long>());
            continue;
        }
        NoteGone(*message);
        if (!(immediate_ && immediate_(*message))) return message;
    }
}

}  // namespace hostsim
