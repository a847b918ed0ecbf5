#pragma once
// A scripted browser for the fast tests: it answers the DevTools commands
// the simulator sends from a small table (a test's rule for a method first,
// then the page's own behaviour below) and sends the events a page in one
// main frame would. It models only what the simulator relies on: a document
// is one execution context; a call on an object of a document that is gone
// fails as Chromium's does; a navigation ends the document and starts the
// next, whose machinery hands itself over through Runtime.inspectRequested.
// Its messages reach the connection cut into pieces of `splitBytes`, through
// the same framing as Chromium's pipe.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/DevToolsTransport.h"
#include "browser/MessageFrames.h"

namespace hostsim::testing {

class FakeChromium final : public DevToolsTransport {
public:
    static constexpr const char* kFrameId = "main-frame";
    static constexpr const char* kSessionId = "page-session";

    // What a rule makes of a command: an answer (a result or an error), or
    // none at all.
    struct Reply {
        Reply(nlohmann::json value = nlohmann::json::object()) : result(std::move(value)) {}
        nlohmann::json result;
        std::optional<std::string> error;
        bool answered = true;
    };
    static Reply NoAnswer() {
        Reply reply;
        reply.answered = false;
        return reply;
    }
    static Reply Error(std::string text) {
        Reply reply;
        reply.error = std::move(text);
        return reply;
    }

    // A test's own answer for a method; nothing leaves it to the page. Runs
    // on the simulator's thread, before the answer is sent: the events it
    // sends come first.
    using Rule = std::function<std::optional<Reply>(const nlohmann::json& command)>;

    explicit FakeChromium(std::size_t splitBytes = 1u << 16) : splitBytes_(splitBytes) {}

    void On(const std::string& method, Rule rule) { rules_[method] = std::move(rule); }

    // --- What the page does (callable from rules and from the fake host)
    // Ends the current document and shows the next, up to its load event.
    void Navigate() {
        EndDocument();
        ShowNextDocument();
    }
    // The two halves of a navigation, for a test that acts in between.
    void EndDocument();
    void ShowNextDocument();
    void CallHost(const nlohmann::json& call);  // the page calls the bridge
    void Console(const std::string& text);       // console.log(text)
    void Emit(nlohmann::json event);
    int Document() const { return document_; }

    // Every command sent so far (method and params), and those with a method.
    std::vector<nlohmann::json> Sent() const;
    std::vector<nlohmann::json> Sent(const std::string& method) const;

    // --- DevToolsTransport
    bool Send(const std::string& message) override;
    std::optional<std::string> Receive() override;
    void Close() override;

private:
    Reply Answer(const nlohmann::json& command);
    void Push(const nlohmann::json& message);  // under mutex_

    const std::size_t splitBytes_;
    std::map<std::string, Rule> rules_;
    int document_ = 1;  // the start tab's blank document
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> pieces_;  // what the reader gets, in order
    MessageFrames frames_;
    bool closed_ = false;
    std::vector<nlohmann::json> sent_;
};

}  // namespace hostsim::testing
