#pragma once
// The simulator's machinery in the palette's page (PageMachinery.js): the
// binding every bridge call arrives through, the host's page functions and
// objects, long scripts in pieces and the answers to promises. Only the main
// frame's own document counts: calls and console messages of frames inside
// it, or of a document the simulator has no machinery in, are not the
// palette's.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "page/PageView.h"
#include "page/ScriptShelf.h"

namespace hostsim {

class PageMachinery {
public:
    static constexpr const char* kBindingName = "__tavroHostsimCall";

    PageMachinery(PageView& page, std::string mainFrameId);

    // The binding and the machinery for every new document.
    void Install();

    // Scripts longer than this are fetched by the page from the shelf, when
    // the page shows a document of `origin` (the simulator's own, whose
    // server serves the shelf); shorter ones, and all when the page cannot
    // fetch or run them so, are evaluated through DevTools as before.
    static constexpr std::size_t kFetchedScriptBytes = 1u << 20;
    void ServeLongScripts(ScriptShelf& shelf, std::string origin);

    // Follows the page's documents (Runtime.executionContext*,
    // Runtime.inspectRequested); true when the event was one of those.
    bool Observe(const nlohmann::json& event);

    // True when an event's parameters come from the main frame's document.
    bool FromMainDocument(const nlohmann::json& params) const;
    bool Ready() const { return !objectId_.empty(); }
    long Document() const { return context_.value_or(-1); }

    // Defines an object for every new document and, when one already shows,
    // in it too.
    void DefineObject(const std::string& name, const std::vector<std::string>& functions, bool documentShowing);
    // The page's exception text when it failed (as for the calls below).
    std::optional<std::string> DefineFunction(const std::string& fullName);
    struct ScriptRun {
        std::optional<std::string> exception;
        bool fetched = false;  // the page fetched it from the shelf
    };
    ScriptRun RunScript(const std::string& script);
    // A UTF-16 text goes the fetch way as it is; converted otherwise.
    ScriptRun RunScript(std::u16string_view script);
    // Answers promise `id` of the document `document` made it in; false when
    // that document is gone (the promise went with it).
    bool Settle(long document, long id, bool ok, const nlohmann::json& value);

private:
    // Keeps one call of the simulator's waiting in the document, answered
    // when the page next calls the host: the page's call then reaches the
    // simulator at once instead of with Chromium's next batch of messages.
    void AwaitNextCall();

    bool Fetches(std::size_t length) const {
        return shelf_ != nullptr && Ready() && !fetchRefused_ && length > kFetchedScriptBytes;
    }
    // The fetch way for the script shelved there; nothing when the page could
    // not fetch it (then none of it ran).
    std::optional<ScriptRun> RunShelved(const std::string& path);

    PageView& page_;
    std::string frameId_;
    std::optional<long> context_;  // the main frame's document
    std::string objectId_;         // its machinery, handed over by `inspect`
    nlohmann::json objects_ = nlohmann::json::array();
    std::string scriptId_;
    ScriptShelf* shelf_ = nullptr;
    std::string shelfOrigin_;
    bool fetchRefused_ = false;  // by the current document (its CSP, say)
};

}  // namespace hostsim
