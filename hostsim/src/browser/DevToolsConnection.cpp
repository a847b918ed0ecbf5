/*
 * Passes browser messages from a reader thread to the owner thread through one locked queue.
 * ReadLoop parses and queues them; on the owner thread Dispatch files each one as an answer under
 * its command's id or as an event. Call, CatchUp and NextEvent all feed Dispatch, so an event is
 * noticed whichever of them takes it. The answers, kept events, posted ids and gone pages carry no
 * lock, so the methods that use them must stay on the owner thread. The inbox, the tap and the
 * writing side have a mutex each, because other threads reach them.
 */
#include "browser/DevToolsConnection.h"

#include <cstdio>
#include <cstdlib>

namespace hostsim {
namespace {

// TAVRO_HOSTSIM_PROTOCOL_LOG=FILE writes the start of every message both
// ways, for finding out what the browser was asked and said.
std::FILE* ProtocolLog() {
    // The static is set up once, at the first message, and the language makes that hold even when
    // the reader and the owner log at the same moment. An unset or empty variable leaves it null,
    // which turns logging off.
    static std::FILE* log = [] {
        const char* path = std::getenv("TAVRO_HOSTSIM_PROTOCOL_LOG");
        return path != nullptr && *path != '\0' ? std::fopen(path, "w") : nullptr;
    }();
    return log;
}

void LogMessage(const char* direction, const std::string& text) {
    if (std::FILE* log = ProtocolLog()) {
        // At most 300 bytes are written, so a long message can end in the middle of a character.
        // The flush keeps the last lines in the file if the process dies.
        std::fprintf(log, "%s %.300s\n", direction, text.c_str());
        std::fflush(log);
    }
}

// What Chromium answers a command whose document went while it was on its
// way; the event that says so may still be behind the answer.
bool SaysDocumentGone(const std::string& text) {
    for (const char* gone : {"Cannot find context with specified id", "Execution context was destroyed",
                             "Inspected target navigated or closed", "Could not find object with given id"}) {
        if (text.find(gone) != std::string::npos) return true;
    }
    return false;
}

std::string ErrorText(const nlohmann::json& error) {
    // An error of an unexpected shape is shown as its raw JSON, so the caller still sees what
    // came.
    return error.is_object() && error.contains("message") && error["message"].is_string()
               ? error["message"].get<std::string>()
               : error.dump();
}

std::string DurationText(std::chrono::milliseconds duration) {
    // 30000 ms reads "30 seconds", while 1500 ms stays "1500 ms" because whole seconds would lose
    // the half.
    return duration.count() % 1000 == 0 ? std::to_string(duration.count() / 1000) + " seconds"
                                        : std::to_string(duration.count()) + " ms";
}

}  // namespace

std::string TextAt(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<std::string> PageGoneReason(const nlohmann::json& event, const std::string& sessionId) {
    // A message without a session id reads as "" below, so an empty id would match the browser's
    // own events.
    if (sessionId.empty()) return std::nullopt;
    const std::string method = TextAt(event, "method");
    // Reading a missing key of a const JSON object is undefined, so its presence is checked first.
    const nlohmann::json params = event.contains("params") ? event["params"] : nlohmann::json::object();
    // Inspector events carry the page's session at their top level; Target.detachedFromTarget
    // names the session that ended inside its params instead.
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

DevToolsConnection::DevToolsConnection(std::unique_ptr<DevToolsTransport> transport)
    : transport_(std::move(transport)) {
    // The thread starts in the body, not in the initializer list: reader_ is declared before
    // mutex_, arrived_ and inbox_, which ReadLoop uses and which must exist by then.
    reader_ = std::thread([this] { ReadLoop(); });
}

DevToolsConnection::~DevToolsConnection() {
    // ReadLoop ends only when Receive returns nothing, so the transport is closed before the join
    // that waits for it.
    transport_->Close();
    if (reader_.joinable()) reader_.join();
}

void DevToolsConnection::ReadLoop() {
    while (auto text = transport_->Receive()) {
        LogMessage("<-", *text);
        // With exceptions switched off, bad JSON comes back as a discarded value; an exception
        // leaving this thread would end the process.
        nlohmann::json message = nlohmann::json::parse(*text, nullptr, false);
        // Only objects are protocol messages; anything else is dropped here
        // so no reader has to check.
        if (message.is_discarded() || !message.is_object()) continue;
        {
            // The tap runs under its lock, so once SetTap returns, the previous tap is no longer
            // running. A tap that called SetTap itself would deadlock. What it takes does not
            // count for heard_ either.
            std::lock_guard<std::mutex> tapLock(tapMutex_);
            if (tap_ && tap_(message)) continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        heard_ = true;
        inbox_.push_back(std::move(message));
        arrived_.notify_one();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    arrived_.notify_one();
}

std::optional<nlohmann::json> DevToolsConnection::Take(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Testing the condition inside the wait covers messages that came before it and wake-ups
    // without cause. A deadline already past still yields a queued message.
    arrived_.wait_until(lock, deadline, [this] { return !inbox_.empty() || closed_; });
    // The queue is emptied before closed_ counts, so the browser's last messages are still handled
    // before BrowserGone is thrown.
    if (!inbox_.empty()) {
        nlohmann::json message = std::move(inbox_.front());
        inbox_.pop_front();
        return message;
    }
    if (closed_) {
        // Gone locks the same mutex, which is not recursive.
        lock.unlock();
        throw BrowserGone(Gone("its DevTools pipe closed"));
    }
    return std::nullopt;
}

void DevToolsConnection::CatchUp() {
    for (;;) {
        std::optional<nlohmann::json> message;
        {
            // The lock is dropped before Dispatch, because a handler called there may send a
            // command and wait in Take, which needs this mutex. A closed pipe goes unreported
            // here.
            std::lock_guard<std::mutex> lock(mutex_);
            if (inbox_.empty()) return;
            message = std::move(inbox_.front());
            inbox_.pop_front();
        }
        Dispatch(std::move(*message));
    }
}

bool DevToolsConnection::Dispatch(nlohmann::json message) {
    if (message.contains("id")) {
        if (!message["id"].is_number_integer()) return false;
        const long answered = message["id"].get<long>();
        // If 7 is in posted_, its answer removes the 7 and is dropped; an id not found there has
        // its answer kept for the Call that looks for it.
        if (posted_.erase(answered) == 0) answers_[answered] = std::move(message);
        return false;
    }
    // The loss of a page is recorded before any handler runs, so a command that a handler sends
    // for that page already fails with PageGone.
    NoteGone(message);
    if (observer_) observer_(message);
    if (!(immediate_ && immediate_(message))) events_.push_back(std::move(message));
    return true;
}

void DevToolsConnection::SetObserver(std::function<void(const nlohmann::json&)> observer) {
    observer_ = std::move(observer);
    // The kept events are shown in their order but stay queued, so NextEvent still returns them.
    for (const nlohmann::json& event : events_) observer_(event);
}

nlohmann::json DevToolsConnection::Call(const Command& command) {
    const std::string& method = command.method;
    // What arrived already counts first: the document may be gone by now.
    CatchUp();
    // A browser command has an empty session id, which never gets into gone_, so this check lets
    // it through.
    auto pageGone = [&] {
        if (auto gone = gone_.find(command.sessionId); gone != gone_.end()) throw PageGone(gone->second);
    };
    auto documentGone = [&]() -> std::optional<std::string> {
        return command.abandoned ? command.abandoned() : std::nullopt;
    };
    pageGone();
    if (auto why = documentGone()) throw DocumentGone(*why);
    const long id = ++nextId_;
    nlohmann::json message = {{"id", id}, {"method", method}, {"params", command.params}};
    if (!command.sessionId.empty()) message["sessionId"] = command.sessionId;
    // Invalid UTF-8 is replaced when the text is built; the default would throw.
    const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!SendText(text)) {
        throw BrowserGone(Gone("could not send " + method));
    }
    // The shift counts whole MiB, rounded down: a short command with 5 MiB to transfer gets 30 + 5
    // = 35 seconds by default, and one below 1 MiB in total gets no extra.
    const std::chrono::milliseconds own =
        commandTimeout_ + std::chrono::seconds((text.size() + command.transferBytes) >> 20);
    const Clock::time_point ownDeadline = Clock::now() + own;
    // The earlier limit wins and also picks the error text: with 10 seconds of session left and 30
    // of its own, the command waits 10 and the message names no duration.
    const bool sessionFirst = deadline_ && *deadline_ <= ownDeadline;
    const Clock::time_point deadline = sessionFirst ? *deadline_ : ownDeadline;
    for (;;) {
        // An immediate handler may have sent (and waited for) a command of its
        // own while this one waited; an answer it took for us is kept here.
        if (auto kept = answers_.find(id); kept != answers_.end()) {
            nlohmann::json answer = std::move(kept->second);
            answers_.erase(kept);
            if (answer.contains("error")) {
                const std::string error = ErrorText(answer["error"]);
                // A page that is gone for good outweighs a document that went.
                pageGone();
                if (auto why = documentGone()) throw DocumentGone(*why);
                // The wording of the error counts only for a command tied to a document; for
                // others the same text is an ordinary DevToolsError.
                if (command.abandoned && SaysDocumentGone(error)) throw DocumentGone(kDocumentChanged);
                throw DevToolsError(method + " failed: " + error);
            }
            // A missing or odd result becomes an empty object, so callers can look up keys without
            // checking the type.
            if (!answer.contains("result") || !answer["result"].is_object()) return nlohmann::json::object();
            return std::move(answer["result"]);
        }
        std::optional<nlohmann::json> arrived = Take(deadline);
        if (!arrived) {
            if (sessionFirst) throw DevToolsError("Chromium did not answer " + method + " in time");
            throw DevToolsError("Chromium did not answer " + method + " within " + DurationText(own));
        }
        // An answer, whether ours or another's, sends the loop back to look in answers_. Only an
        // event can have changed the page or its document, so the checks below follow events.
        if (!Dispatch(std::move(*arrived))) continue;
        const std::optional<std::string> why = documentGone();
        if (why || gone_.count(command.sessionId) != 0) {
            // Its answer, whenever it comes, is nobody's.
            posted_.insert(id);
            pageGone();
            throw DocumentGone(*why);
        }
    }
}

// A browser that ends before it ever answered is shown with what it said
// on its error output.
std::string DevToolsConnection::Gone(const std::string& how) {
    std::string text = "Chromium ended unexpectedly (" + how + ")";
    bool heard = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        heard = heard_;
    }
    if (heard) return text;
    std::string lines = transport_->LastErrorLines();
    if (lines.empty()) return text;
    // Each newline grows to three characters and the search resumes behind them; otherwise it
    // would find the same newline forever. In "a\nb" the newline is at 1 and the search goes on at
    // 4, the "b".
    for (std::size_t at = 0; (at = lines.find('\n', at)) != std::string::npos; at += 3) lines.replace(at, 1, "\n  ");
    return text + "; the last lines of its error output:\n  " + lines;
}

bool DevToolsConnection::Post(const std::string& method, const nlohmann::json& params, const std::string& sessionId) {
    const long id = ++nextId_;
    // The id is noted so that Dispatch drops the answer. After a failed send it is taken out
    // again, since no answer will come to remove it.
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
    // The lock spans one whole message, so texts from two threads cannot mix. Logging happens
    // before it, so two lines of the log may stand in another order than on the pipe.
    std::lock_guard<std::mutex> lock(sendMutex_);
    return transport_->Send(text);
}

void DevToolsConnection::NoteGone(const nlohmann::json& event) {
    for (const std::string& session : watched_) {
        // The first reason stays: a crash followed by a detach is still reported as a crash.
        if (gone_.count(session) != 0) continue;
        if (auto reason = PageGoneReason(event, session)) gone_[session] = *reason;
    }
}

std::optional<nlohmann::json> DevToolsConnection::NextEvent(Clock::time_point deadline) {
    for (;;) {
        // Events kept while a command waited come first, even when the deadline has passed. The
        // loop goes round again when a message was an answer or the immediate handler consumed it.
        if (!events_.empty()) {
            nlohmann::json event = std::move(events_.front());
            events_.pop_front();
            return event;
        }
        std::optional<nlohmann::json> message = Take(deadline);
        if (!message) return std::nullopt;
        Dispatch(std::move(*message));
        // No command waits now: an answer left over is nobody's.
        answers_.clear();
    }
}

}  // namespace hostsim
