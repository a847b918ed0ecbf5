/*
 * Plays the browser's end of a DevTools pipe inside the test process: commands given to Send are
 * recorded and answered at once, and the test's own calls add page events. Answers and events
 * alike go through Push, which ends each with a NUL byte and cuts it into pieces, and Receive
 * joins the pieces again and blocks until a message is whole. Events emitted while a command is
 * being answered are queued ahead of its answer. Emit locks the mutex itself while Push expects it
 * held, so nothing may call Emit with the lock taken.
 */
#include "FakeChromium.h"

namespace hostsim::testing {
namespace {

// The document's number is part of the handle, so a handle from document 1 no longer matches once
// document 2 is shown.
std::string MachineryOf(int document) { return "machinery-" + std::to_string(document); }

}  // namespace

void FakeChromium::Emit(nlohmann::json event) {
    if (!event.contains("sessionId")) event["sessionId"] = kSessionId;
    std::lock_guard<std::mutex> lock(mutex_);
    Push(event);
}

// Leaves document_ as it is; the number moves on only in ShowNextDocument.
void FakeChromium::EndDocument() {
    Emit({{"method", "Runtime.executionContextDestroyed"}, {"params", {{"executionContextId", document_}}}});
    Emit({{"method", "Runtime.executionContextsCleared"}, {"params", nlohmann::json::object()}});
}

// The number goes up first, so all three events speak of the new document: its context, then the
// handle to its machinery, then its load.
void FakeChromium::ShowNextDocument() {
    ++document_;
    Emit({{"method", "Runtime.executionContextCreated"},
          {"params",
           {{"context",
             {{"id", document_}, {"auxData", {{"frameId", kFrameId}, {"isDefault", true}, {"type", "default"}}}}}}}});
    Emit({{"method", "Runtime.inspectRequested"},
          {"params", {{"object", {{"type", "object"}, {"objectId", MachineryOf(document_)}}},
                      {"hints", nlohmann::json::object()},
                      {"executionContextId", document_}}}});
    Emit({{"method", "Page.lifecycleEvent"},
          {"params", {{"frameId", kFrameId}, {"loaderId", "loader-" + std::to_string(document_)}, {"name", "load"}}}});
}

void FakeChromium::CallHost(const nlohmann::json& call) {
    Emit({{"method", "Runtime.bindingCalled"},
          {"params", {{"name", "__tavroHostsimCall"}, {"payload", call.dump()}, {"executionContextId", document_}}}});
}

void FakeChromium::Console(const std::string& text) {
    Emit({{"method", "Runtime.consoleAPICalled"},
          {"params", {{"type", "log"}, {"args", {{{"type", "string"}, {"value", text}}}}, {"executionContextId", document_}}}});
}

FakeChromium::Reply FakeChromium::Answer(const nlohmann::json& command) {
    const std::string method = command.value("method", "");
    const nlohmann::json& params = command["params"];
    // A test's rule comes before the built-in answers, and one that returns nothing lets the
    // command fall through to them.
    if (auto rule = rules_.find(method); rule != rules_.end()) {
        if (std::optional<Reply> reply = rule->second(command)) return *reply;
    }
    if (method == "Target.createTarget") return {{{"targetId", "page-target"}}};
    if (method == "Target.attachToTarget") return {{{"sessionId", kSessionId}}};
    if (method == "Page.getFrameTree") return {{{"frameTree", {{"frame", {{"id", kFrameId}, {"loaderId", "loader-1"}}}}}}};
    if (method == "Page.addScriptToEvaluateOnNewDocument") return {{{"identifier", std::to_string(sent_.size())}}};
    if (method == "Runtime.enable") {
        Emit({{"method", "Runtime.executionContextCreated"},
              {"params", {{"context", {{"id", document_}, {"auxData", {{"frameId", kFrameId}, {"isDefault", true}}}}}}}});
        return {};
    }
    if (method == "Page.navigate") {
        // Runs before the answer is built, so the loaderId carries the document number as it
        // stands after the navigation.
        Navigate();
        return {{{"frameId", kFrameId}, {"loaderId", "loader-" + std::to_string(document_)}}};
    }
    if (method == "Runtime.callFunctionOn") {
        if (params.value("objectId", "") != MachineryOf(document_)) return Error("Cannot find context with specified id");
        const std::string declaration = params.value("functionDeclaration", "");
        // The machinery's waiting call is answered by the page's next call.
        if (declaration.find("awaitNextCall") != std::string::npos) return NoAnswer();
        if (declaration.find("fetchShelved") != std::string::npos) return {{{"result", {{"type", "string"}, {"value", "fetched"}}}}};
        return {{{"result", {{"type", "undefined"}}}}};
    }
    return {};
}

bool FakeChromium::Send(const std::string& message) {
    // Parsing without exceptions yields a value that is no object when the text is malformed, so
    // the next line turns it away.
    nlohmann::json command = nlohmann::json::parse(message, nullptr, false);
    if (!command.is_object() || !command.contains("id")) return false;
    {
        // The lock ends with this block because Answer may call Emit, which takes it again.
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return false;
        sent_.push_back({{"method", command.value("method", "")}, {"params", command.value("params", nlohmann::json::object())}});
    }
    const Reply reply = Answer(command);
    // The command was accepted but stays unanswered, so this is still a success.
    if (!reply.answered) return true;
    nlohmann::json answer = {{"id", command["id"]}};
    if (command.contains("sessionId")) answer["sessionId"] = command["sessionId"];
    if (reply.error) {
        answer["error"] = {{"code", -32000}, {"message", *reply.error}};
    } else {
        answer["result"] = reply.result;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Push(answer);
    return true;
}

void FakeChromium::Push(const nlohmann::json& message) {
    std::string bytes = message.dump();
    bytes.push_back('\0');
    // With splitBytes_ at 4, a message of 10 bytes including its NUL becomes pieces of 4, 4 and 2.
    // splitBytes_ must be at least 1, or the loop would not advance.
    for (std::size_t at = 0; at < bytes.size(); at += splitBytes_) pieces_.push_back(bytes.substr(at, splitBytes_));
    ready_.notify_one();
}

std::optional<std::string> FakeChromium::Receive() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (std::optional<std::string> message = frames_.Next()) return message;
        ready_.wait(lock, [this] { return !pieces_.empty() || closed_; });
        // Pieces queued before Close are still delivered; the end is reported only once none are
        // left.
        if (pieces_.empty()) return std::nullopt;
        frames_.Append(pieces_.front());
        pieces_.pop_front();
    }
}

void FakeChromium::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    ready_.notify_one();
}

std::vector<nlohmann::json> FakeChromium::Sent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

std::vector<nlohmann::json> FakeChromium::Sent(const std::string& method) const {
    std::vector<nlohmann::json> matching;
    // Works on the copy the other overload made under the lock, so it needs no lock here.
    for (const nlohmann::json& command : Sent()) {
        if (command["method"] == method) matching.push_back(command);
    }
    return matching;
}

}  // namespace hostsim::testing
