#pragma once
// One browser page standing in for a palette's embedded web view: page
// functions through DevTools bindings, scripts run in order, navigation,
// request interception and screenshots at the palette's size.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/DevToolsConnection.h"

namespace hostsim {

class PageView {
public:
    PageView(DevToolsConnection& devTools, int width, int height);

    const std::string& SessionId() const { return sessionId_; }
    const std::string& TargetId() const { return targetId_; }

    // A page function named `name` that reports each call as a
    // Runtime.bindingCalled event; it exists in every new document.
    void AddBinding(const std::string& name);
    // Runs before any script of every new document (and of its frames), with
    // the DevTools command-line API (`inspect`) when asked; its identifier.
    std::string AddScriptOnNewDocument(const std::string& source, bool commandLineApi = false);
    void RemoveScriptOnNewDocument(const std::string& identifier);

    // Loads an address; the browser's error text ("net::ERR_...") on failure.
    std::optional<std::string> Navigate(const std::string& address);

    // The calls below that take `abandoned` end with DocumentGone once it
    // names a reason: the document they were meant for is gone.

    // Runs a script in the page and waits until it ran; the page's exception
    // text when it threw.
    std::optional<std::string> Evaluate(const std::string& script, const Abandoned& abandoned = {});

    // Calls `declaration` (a function text) with the object as `this` and
    // the arguments as JSON values; the page's exception text when it threw.
    std::optional<std::string> CallFunctionOn(const std::string& objectId, const std::string& declaration,
                                              const nlohmann::json& arguments, const Abandoned& abandoned = {});

    // As CallFunctionOn, awaiting the promise the function returns: its
    // value (a JSON value), or the page's exception text.
    struct Outcome {
        nlohmann::json value;
        std::optional<std::string> exception;
    };
    // As CallFunctionOn, with the value the function returned.
    Outcome CallFunctionForValue(const std::string& objectId, const std::string& declaration,
                                 const nlohmann::json& arguments, const Abandoned& abandoned = {});
    // `transferBytes`: what the promise moves before it settles (a fetch).
    Outcome CallFunctionAwaiting(const std::string& objectId, const std::string& declaration,
                                 const nlohmann::json& arguments, const Abandoned& abandoned = {},
                                 std::size_t transferBytes = 0);

    // A script in pieces of `pieceBytes` (whole characters): each is handed
    // to the method `appendPiece` of the object, then its `runPieces` runs
    // them as one script in the page's global scope.
    std::optional<std::string> EvaluateInPieces(const std::string& script, const std::string& objectId,
                                                std::size_t pieceBytes, const Abandoned& abandoned);

    // Pauses requests whose address matches the pattern (Fetch.requestPaused).
    void InterceptRequests(const std::string& urlPattern);
    void Fulfill(const std::string& requestId, int status, const std::string& contentType,
                 const std::string& body);
    void ContinueRequest(const std::string& requestId);
    // Sends the request on to another address instead; the page sees no change.
    void ContinueRequestAt(const std::string& requestId, const std::string& address);

    // The page's viewport, as the palette gives it.
    void Resize(int width, int height);
    // A visible window: its page area gets the size (or the window's
    // smallest, when that is larger) and the viewport exactly the size.
    void SizeWindow(int width, int height);

    // A PNG of the page at its size.
    std::vector<unsigned char> Screenshot();

    nlohmann::json Call(const std::string& method, const nlohmann::json& params = nlohmann::json::object());
    // The browser's events so far reach their observer (DevToolsConnection::CatchUp).
    void CatchUp() { devTools_.CatchUp(); }
    // A command of the page's own session.
    nlohmann::json Call(Command command);

    // Stack traces DevTools takes of console calls and exceptions: at most
    // `frames` frames, 0 for none; kDefaultStackFrames is Chromium's own.
    // Sent without waiting: the page's session handles commands in order.
    static constexpr int kDefaultStackFrames = 200;
    void CaptureStackFrames(int frames);

    // As CallFunctionAwaiting, without waiting: the result is dropped.
    void PostCallFunctionAwaiting(const std::string& objectId, const std::string& declaration);

private:
    // Runtime.callFunctionOn with plain values; `byValue` asks for the
    // returned value, `awaiting` waits for the promise it is.
    nlohmann::json CallFunction(const std::string& objectId, const std::string& declaration,
                                const nlohmann::json& arguments, bool byValue, bool awaiting,
                                const Abandoned& abandoned, std::size_t transferBytes);
    DevToolsConnection& devTools_;
    std::string targetId_;
    std::string sessionId_;
    int width_;
    int height_;
};

// "Error: text" for a Runtime exceptionDetails object.
std::string DescribeException(const nlohmann::json& exceptionDetails);

}  // namespace hostsim
