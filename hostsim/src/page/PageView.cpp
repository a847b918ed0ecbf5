/*
 * Drives one browser tab over a DevTools connection: it creates the tab, sizes it, loads
 * addresses, runs scripts, answers intercepted requests and takes screenshots. The constructor
 * attaches to the tab first, since the session id it gets goes into the page commands; commands
 * about the window or the target go out without it. Script calls share one path, from CallFunction
 * through PageCommand to Call, and differ in whether they return a value or await a promise.
 * Script failures come back as text from DescribeException, not as C++ exceptions. The size last
 * given to Resize also decides what Screenshot captures.
 */
#include "page/PageView.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <tavro/RenderingStore.h>
#include <tavro/Utf.h>

#include "page/Base64Text.h"

namespace hostsim {

// Takes the most telling text there is: the exception's description, then its raw value, then the
// general text with its place. Each field is checked for its type first, so an incomplete answer
// still yields some text.
std::string DescribeException(const nlohmann::json& details) {
    if (!details.is_object()) return "exception";
    if (details.contains("exception") && details["exception"].is_object()) {
        const nlohmann::json& exception = details["exception"];
        if (exception.contains("description") && exception["description"].is_string()) {
            return exception["description"].get<std::string>();
        }
        // A thrown string has no description and is written as JSON, so throw 'no' is reported as
        // "no" with its quotes.
        if (exception.contains("value")) return exception["value"].dump();
    }
    std::string text = details.contains("text") && details["text"].is_string() ? details["text"].get<std::string>()
                                                                                 : std::string("exception");
    if (details.contains("url") && details["url"].is_string()) {
        // DevTools counts lines from 0: lineNumber 4 is shown as 5, while 0 after the colon means
        // that no line was given.
        const bool hasLine = details.contains("lineNumber") && details["lineNumber"].is_number_integer();
        text += " (" + details["url"].get<std::string>() + ":" +
                std::to_string(hasLine ? details["lineNumber"].get<long>() + 1 : 0) + ")";
    }
    return text;
}

PageView::PageView(DevToolsConnection& devTools, int width, int height)
    : devTools_(devTools), width_(width), height_(height) {
    nlohmann::json created = devTools_.Call(
        "Target.createTarget", {{"url", "about:blank"}});
    targetId_ = created["targetId"].get<std::string>();
    // With flatten the session's messages travel on the same connection, told apart by their
    // session id. Call cannot be used before sessionId_ is set.
    nlohmann::json attached =
        devTools_.Call("Target.attachToTarget", {{"targetId", targetId_}, {"flatten", true}});
    sessionId_ = attached["sessionId"].get<std::string>();
    devTools_.Watch(sessionId_);
    Call("Inspector.enable");
    Call("Page.enable");
    // Enabling Runtime also reports the contexts that already exist, so the blank document is
    // announced too.
    Call("Runtime.enable");
    Resize(width, height);
}

// Keeps the size for Screenshot's clip. The scale factor of 1 makes one CSS pixel one image pixel,
// whatever the display's own scale.
void PageView::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    Call("Emulation.setDeviceMetricsOverride",
         {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

namespace {

// What the page itself reports, in CSS pixels; all zero until a reading succeeded.
struct WindowSizes {
    int innerWidth = 0, innerHeight = 0, outerWidth = 0, outerHeight = 0;
};

}  // namespace

// Makes the real window large enough for a page area of the given size: it measures what the frame
// takes, adds that to the request and waits for the page to follow. The override is cleared first,
// because the page would otherwise report the emulated size instead of the window's.
void PageView::SizeWindow(int width, int height) {
    Call("Emulation.clearDeviceMetricsOverride");
    nlohmann::json window = devTools_.Call("Browser.getWindowForTarget", {{"targetId", targetId_}});
    if (!window.contains("windowId") || !window["windowId"].is_number_integer() || !window.contains("bounds") ||
        !window["bounds"].is_object()) {
        throw DevToolsError("Browser.getWindowForTarget named no window");
    }
    const nlohmann::json windowId = window["windowId"];
    // The page hears of a new window size (and of the cleared override) a
    // little later than the browser sets it: its sizes count once its outer
    // size is the window's and its inner size fits in it.
    auto settled = [&](int windowWidth, int windowHeight) {
        WindowSizes sizes;
        // Up to 60 readings with 50 ms between them, so about 3 seconds of waiting at the longest.
        // After that the last reading is returned, settled or not.
        for (int attempt = 0; attempt < 60; ++attempt) {
            nlohmann::json answer = Call("Runtime.evaluate", {{"expression", "[innerWidth, innerHeight, outerWidth, outerHeight]"},
                                                              {"returnByValue", true}});
            const nlohmann::json value = answer.contains("result") && answer["result"].is_object()
                                             ? answer["result"].value("value", nlohmann::json())
                                             : nlohmann::json();
            // An answer of another shape, as from a page that is just changing, counts as a failed
            // try and is read again.
            if (value.is_array() && value.size() == 4 &&
                std::all_of(value.begin(), value.end(), [](const nlohmann::json& n) { return n.is_number_integer(); })) {
                sizes = {value[0].get<int>(), value[1].get<int>(), value[2].get<int>(), value[3].get<int>()};
                if (sizes.outerWidth == windowWidth && sizes.outerHeight == windowHeight &&
                    sizes.innerWidth <= windowWidth && sizes.innerHeight <= windowHeight) {
                    return sizes;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return sizes;
    };
    const nlohmann::json& bounds = window["bounds"];
    const int windowWidth = bounds.value("width", 0);
    const int windowHeight = bounds.value("height", 0);
    const WindowSizes before = settled(windowWidth, windowHeight);
    // The window's frame and toolbars come on top of the page area.
    const int extraWidth = std::max(0, windowWidth - before.innerWidth);
    // For a window of 800 x 600 whose page area is 784 x 500, the extras are 16 and 100; a palette
    // of 400 x 300 then asks for a window of 416 x 400.
    const int extraHeight = std::max(0, windowHeight - before.innerHeight);
    devTools_.Call("Browser.setWindowBounds",
                   {{"windowId", windowId}, {"bounds", {{"width", width + extraWidth}, {"height", height + extraHeight}}}});
    // The browser may grant another size than the one asked for, so the wait uses the bounds it
    // reports back.
    nlohmann::json now = devTools_.Call("Browser.getWindowBounds", {{"windowId", windowId}});
    if (now.contains("bounds") && now["bounds"].is_object()) {
        settled(now["bounds"].value("width", 0), now["bounds"].value("height", 0));
    }
    // A window has a smallest width; the page keeps the palette's size in it.
    Resize(width, height);
}

nlohmann::json PageView::Call(const std::string& method, const nlohmann::json& params) {
    return devTools_.Call(method, params, sessionId_);
}

// Takes the command by value so that the session can be filled in here; PageCommand leaves it
// unset.
nlohmann::json PageView::Call(Command command) {
    command.sessionId = sessionId_;
    return devTools_.Call(command);
}

namespace {

// Bundles a command with its abandon check, which can end the wait for its answer, and with the
// size of the transfer it stands for, 0 for ordinary calls.
Command PageCommand(const char* method, nlohmann::json params, const Abandoned& abandoned,
                    std::size_t transferBytes = 0) {
    Command command;
    command.method = method;
    command.params = std::move(params);
    command.abandoned = abandoned;
    command.transferBytes = transferBytes;
    return command;
}

}  // namespace

void PageView::AddBinding(const std::string& name) { Call("Runtime.addBinding", {{"name", name}}); }

// The returned identifier is the only handle for removing the script again. The script runs in
// documents created from now on, before their own scripts, and not in the one already showing.
// With commandLineApi it can use console helpers such as inspect.
std::string PageView::AddScriptOnNewDocument(const std::string& source, bool commandLineApi) {
    nlohmann::json added =
        Call("Page.addScriptToEvaluateOnNewDocument", {{"source", source}, {"includeCommandLineAPI", commandLineApi}});
    return TextAt(added, "identifier");
}

void PageView::RemoveScriptOnNewDocument(const std::string& identifier) {
    Call("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", identifier}});
}

// Gives the browser's error text when the navigation failed. An empty result means it was
// accepted, not that the page has finished loading.
std::optional<std::string> PageView::Navigate(const std::string& address) {
    nlohmann::json result = Call("Page.navigate", {{"url", address}});
    if (result.contains("errorText") && result["errorText"].is_string() &&
        !result["errorText"].get<std::string>().empty()) {
        return result["errorText"].get<std::string>();
    }
    return std::nullopt;
}

// Reports only an exception thrown while the script runs. Its value is not sent back, and a
// promise it returns is not awaited, so a later rejection does not show up here.
std::optional<std::string> PageView::Evaluate(const std::string& script, const Abandoned& abandoned) {
    nlohmann::json result = Call(PageCommand("Runtime.evaluate", {{"expression", script}, {"returnByValue", false},
                                                                  {"awaitPromise", false}, {"silent", false}},
                                             abandoned));
    if (result.contains("exceptionDetails")) return DescribeException(result["exceptionDetails"]);
    return std::nullopt;
}

namespace {

nlohmann::json CallFunctionParams(const std::string& objectId, const std::string& declaration,
                                  const nlohmann::json& arguments, bool byValue, bool awaiting) {
    nlohmann::json values = nlohmann::json::array();
    // Arguments travel as JSON values beside the function text, never spliced into it, so names
    // and scripts need no quoting.
    for (const auto& argument : arguments) values.push_back({{"value", argument}});
    nlohmann::json params = {{"objectId", objectId}, {"functionDeclaration", declaration}, {"arguments", values},
                             {"returnByValue", byValue}, {"silent", false}};
    if (awaiting) params["awaitPromise"] = true;
    return params;
}

}  // namespace

// The shared path of the waiting calls below. objectId becomes this inside the function and also
// selects the document it runs in, so the handle must come from a document that still lives.
nlohmann::json PageView::CallFunction(const std::string& objectId, const std::string& declaration,
                                      const nlohmann::json& arguments, bool byValue, bool awaiting,
                                      const Abandoned& abandoned, std::size_t transferBytes) {
    return Call(PageCommand("Runtime.callFunctionOn",
                            CallFunctionParams(objectId, declaration, arguments, byValue, awaiting), abandoned,
                            transferBytes));
}

namespace {

// An exception wins over a value. A function returning undefined carries no value, which leaves
// the outcome's value at its default.
PageView::Outcome OutcomeOf(const nlohmann::json& result) {
    PageView::Outcome outcome;
    if (result.contains("exceptionDetails")) {
        outcome.exception = DescribeException(result["exceptionDetails"]);
    } else if (result.contains("result") && result["result"].is_object() && result["result"].contains("value")) {
        outcome.value = result["result"]["value"];
    }
    return outcome;
}

}  // namespace

// Sends the call and returns at once; neither its value nor a failure is reported to the caller.
void PageView::PostCallFunctionAwaiting(const std::string& objectId, const std::string& declaration) {
    devTools_.Post("Runtime.callFunctionOn", CallFunctionParams(objectId, declaration, nlohmann::json::array(), true, true),
                   sessionId_);
}

// 0 turns stack capture off. It is posted, so the caller does not wait for an answer before going
// on with the script.
void PageView::CaptureStackFrames(int frames) {
    devTools_.Post("Runtime.setMaxCallStackSizeToCapture", {{"size", frames}}, sessionId_);
}

// For calls made for their effect: the function's value is not returned, only the text of an
// exception. CallFunctionForValue and CallFunctionAwaiting give both.
std::optional<std::string> PageView::CallFunctionOn(const std::string& objectId, const std::string& declaration,
                                                    const nlohmann::json& arguments, const Abandoned& abandoned) {
    nlohmann::json result = CallFunction(objectId, declaration, arguments, false, false, abandoned, 0);
    if (result.contains("exceptionDetails")) return DescribeException(result["exceptionDetails"]);
    return std::nullopt;
}

PageView::Outcome PageView::CallFunctionForValue(const std::string& objectId, const std::string& declaration,
                                                 const nlohmann::json& arguments, const Abandoned& abandoned) {
    return OutcomeOf(CallFunction(objectId, declaration, arguments, true, false, abandoned, 0));
}

PageView::Outcome PageView::CallFunctionAwaiting(const std::string& objectId, const std::string& declaration,
                                                const nlohmann::json& arguments, const Abandoned& abandoned,
                                                std::size_t transferBytes) {
    return OutcomeOf(CallFunction(objectId, declaration, arguments, true, true, abandoned, transferBytes));
}

// Sends a long script as several appendPiece calls and starts it with one runPieces. A failing
// piece returns its error at once, so runPieces is not called on an incomplete script. An empty
// script skips the loop and still reaches runPieces.
std::optional<std::string> PageView::EvaluateInPieces(const std::string& script, const std::string& objectId,
                                                      std::size_t pieceBytes, const Abandoned& abandoned) {
    std::size_t start = 0;
    while (start < script.size()) {
        // Pieces are cut by UTF-8 prefix and not at a fixed byte, since each travels as JSON text
        // of its own and half a character would not be valid there.
        std::size_t length = tavro::Utf8PrefixLength(std::string_view(script).substr(start), pieceBytes);
        // A zero length would keep the loop on the same spot forever, so a plain cut is taken
        // instead: with 25 bytes, pieces of 10 and start at 20, that is the last 5.
        if (length == 0) length = std::min(pieceBytes, script.size() - start);
        if (auto error = CallFunctionOn(objectId, "function (piece) { this.appendPiece(piece); }",
                                        nlohmann::json::array({script.substr(start, length)}), abandoned)) {
            return error;
        }
        start += length;
    }
    return CallFunctionOn(objectId, "function () { this.runPieces(); }", nlohmann::json::array(), abandoned);
}

// Matching requests pause before they are sent. Each then waits for Fulfill, ContinueRequest or
// ContinueRequestAt with its request id; without one of them the page's request stays pending.
void PageView::InterceptRequests(const std::string& urlPattern) {
    Call("Fetch.enable", {{"patterns", {{{"urlPattern", urlPattern}, {"requestStage", "Request"}}}}});
}

// Answers a paused request without any network. The body goes as Base64, as DevTools expects, so
// binary content survives the JSON: the two bytes ab become YWI=. no-store keeps the answer out of
// the browser's cache, so a later request is made anew.
void PageView::Fulfill(const std::string& requestId, int status, const std::string& contentType,
                       const std::string& body) {
    Call("Fetch.fulfillRequest",
         {{"requestId", requestId},
          {"responseCode", status},
          {"responseHeaders",
           {{{"name", "Content-Type"}, {"value", contentType}}, {{"name", "Cache-Control"}, {"value", "no-store"}}}},
          {"body", EncodeBase64(body)}});
}

void PageView::ContinueRequest(const std::string& requestId) {
    Call("Fetch.continueRequest", {{"requestId", requestId}});
}

// Sends the paused request to another address; the page still sees the one it asked for, unlike
// with a redirect.
void PageView::ContinueRequestAt(const std::string& requestId, const std::string& address) {
    Call("Fetch.continueRequest", {{"requestId", requestId}, {"url", address}});
}

// Returns the PNG's bytes for the area from the top left corner at the size last set by Resize.
// The answer carries them as Base64, and one without data throws instead of giving an empty
// picture.
std::vector<unsigned char> PageView::Screenshot() {
    nlohmann::json shot = Call("Page.captureScreenshot",
                               {{"format", "png"},
                                {"clip", {{"x", 0}, {"y", 0}, {"width", width_}, {"height", height_}, {"scale", 1}}}});
    if (!shot.contains("data") || !shot["data"].is_string()) throw DevToolsError("the screenshot carried no data");
    return tavro::DecodeBase64(shot["data"].get<std::string>());
}

}  // namespace hostsim
