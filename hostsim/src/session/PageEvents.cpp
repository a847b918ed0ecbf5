// What each event of the page means for the session: its bridge calls, its
// console (and the "hostsim:done" message that ends it), its uncaught
// errors and dialogs, its load, and its renderer or window going away.

#include "session/RunningSession.h"

#include <cstring>
#include <iostream>

#include "session/BridgeCalls.h"

namespace hostsim {
namespace {

std::string ConsoleText(const nlohmann::json& arguments) {
    std::string text;
    if (!arguments.is_array()) return text;
    for (const auto& argument : arguments) {
        if (!text.empty()) text += ' ';
        if (!argument.is_object()) {
            text += '?';
        } else if (argument.contains("value")) {
            text += argument["value"].is_string() ? argument["value"].get<std::string>() : argument["value"].dump();
        } else if (argument.contains("description") && argument["description"].is_string()) {
            text += argument["description"].get<std::string>();
        } else {
            std::string type = TextAt(argument, "type");
            text += type.empty() ? "?" : type;
        }
    }
    return text;
}

}  // namespace

// True when the session is over.
bool Session::HandleEvent(const nlohmann::json& event) {
    static const nlohmann::json kNoParams = nlohmann::json::object();
    const std::string method = TextAt(event, "method");
    const nlohmann::json& params = event.contains("params") && event["params"].is_object() ? event["params"] : kNoParams;
    // The machinery saw the document events as they arrived.
    if (PageMachinery::IsDocumentEvent(event) || HandleNetworkEvent(method, params)) return false;
    if (method == "Runtime.bindingCalled" && TextAt(params, "name") == PageMachinery::kBindingName) {
        std::optional<nlohmann::json> call = DecodeBridgeCall(TextAt(params, "payload"));
        if (!machinery_->FromMainDocument(params)) {
            transcript_.Log("droppedCall", {{"reason", "not from the palette's main frame"}});
        } else if (!call) {
            transcript_.Log("droppedCall", {{"reason", "malformed"}});
        } else {
            // Answered to the document that called, if it still shows.
            HandleBridgeCall(*call, PageMachinery::DocumentOf(params));
        }
    } else if (method == "Runtime.consoleAPICalled") {
        // The palette's own messages only: a frame inside it cannot end the session.
        if (!machinery_->FromMainDocument(params)) return false;
        std::string text = ConsoleText(params.contains("args") ? params["args"] : kNoParams);
        std::string level = TextAt(params, "type");
        transcript_.Log("console", {{"level", level.empty() ? "log" : level}, {"text", Transcript::Shorten(text)}});
        if (options_.console) {
            std::cout << "tavro-hostsim: console." << (level.empty() ? "log" : level) << ": " << text << std::endl;
        }
        if (text.rfind(kDoneMessagePrefix, 0) == 0) {
            nlohmann::json done = nlohmann::json::parse(text.substr(std::strlen(kDoneMessagePrefix)), nullptr, false);
            if (done.is_discarded() || !done.is_object() || !done.contains("ok") || !done["ok"].is_boolean()) {
                PageError("the hostsim:done message must carry a JSON object with a boolean \"ok\": " + text);
            } else {
                done_ = done;
                transcript_.Set("done", done);
            }
            return !options_.interactive;
        }
    } else if (method == "Runtime.exceptionThrown") {
        PageError("uncaught " + DescribeException(params.contains("exceptionDetails") ? params["exceptionDetails"] : kNoParams));
    } else if (method == "Page.lifecycleEvent") {
        if (TextAt(params, "name") == "load" && TextAt(params, "frameId") == frameId_ &&
            TextAt(params, "loaderId") != blankLoaderId_) {
            transcript_.Log("pageLoaded");
            SetActivity("the host defined the page's functions");
            host_->PageLoaded();
            SetActivity("waiting for the page");
            // Its picture once the page has shown what the bridge gave it.
            if (options_.interactive) screenshotBy_ = Clock::now() + std::chrono::seconds(1);
        }
    } else if (method == "Page.javascriptDialogOpening") {
        transcript_.Log("pageDialog", {{"type", TextAt(params, "type")}, {"message", TextAt(params, "message")}});
        OnPage("closing a page dialog", [&] { page_->Call("Page.handleJavaScriptDialog", {{"accept", true}}); });
    } else if (auto gone = PageGoneReason(event, page_->SessionId()); gone && method != "Target.detachedFromTarget") {
        // A closed window takes its renderer along: the browser says so next.
        if (options_.interactive && WindowClosedSoon()) {
            closed_ = true;
        } else {
            failure_ = *gone;
        }
        return true;
    } else if (method == "Target.detachedFromTarget" && TextAt(params, "sessionId") == page_->SessionId()) {
        // Closing the window is how a person ends an interactive session.
        if (!options_.interactive) failure_ = "the palette's page was closed";
        closed_ = true;
        return true;
    }
    if (const auto& refusal = dialogs_.Refusal(); refusal && !refusalTold_) {
        refusalTold_ = true;
        std::cerr << "tavro-hostsim: " << *refusal << "\n";
        // A person at an interactive session sees the cancel and goes on.
        if (!options_.interactive) return true;
    }
    return failure_.has_value() || pageDead_;
}

void Session::PageError(const std::string& text) {
    transcript_.Log("pageError", {{"text", text}});
    if (!options_.interactive && !failure_) failure_ = "the page reported an error: " + text;
}

}  // namespace hostsim
