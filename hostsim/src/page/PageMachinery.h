#pragma once
// The owner of the palette page's life, and the simulator's machinery in it
// (PageMachinery.js): the binding every bridge call arrives through, the
// host's page functions and objects, the plug-in's scripts and the answers
// to promises. It sees every document and context event as it arrives, also
// while a command waits (DevToolsConnection::SetObserver), so it always knows
// the main frame's document; a call it makes into a document ends with
// DocumentGone as soon as that document is gone, whatever the call waits for.
// Only the main frame's own documents count: calls and console messages of
// frames inside it, or of a document the simulator has no machinery in, are
// not the palette's.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "page/HostScript.h"
#include "page/PageView.h"
#include "page/ScriptShelf.h"

namespace hostsim {

class PageMachinery {
public:
    static constexpr const char* kBindingName = "__tavroHostsimCall";

    PageMachinery(PageView& page, std::string mainFrameId);

    // The binding and the machinery for every new document.
    void Install();

    // Long scripts may be fetched from the shelf when the page shows a
    // document of `origin` (the simulator's own, whose server serves the
    // shelf); see ScriptDelivery.h.
    void ServeLongScripts(ScriptShelf& shelf, std::string origin);

    // Follows the page's documents (Runtime.executionContext*,
    // Runtime.inspectRequested) and keeps a call waiting after each bridge
    // call; for every event, as it arrives.
    void Observe(const nlohmann::json& event);
    // True for the events Observe alone looks at.
    static bool IsDocumentEvent(const nlohmann::json& event);

    // True when an event's parameters come from a document of the main frame:
    // the current one, or one before it (its calls were made while it showed).
    bool FromMainDocument(const nlohmann::json& params) const;
    bool Ready() const { return !objectId_.empty(); }
    long Document() const { return context_.value_or(-1); }
    // The document an event's parameters come from (-1 when none).
    static long DocumentOf(const nlohmann::json& params);

    // Defines an object for every new document and, when one already shows,
    // in it too.
    void DefineObject(const std::string& name, const std::vector<std::string>& functions, bool documentShowing);
    // The page's exception text when it failed (as for the calls below).
    std::optional<std::string> DefineFunction(const std::string& fullName);
    struct ScriptRun {
        std::optional<std::string> exception;
        bool fetched = false;  // the page fetched it from the shelf
        // For a fetched one: when it began on the document's clock
        // (performance.now()) and how long it ran, in ms.
        struct InPage {
            double began = 0;
            double ms = 0;
        };
        std::optional<InPage> inPage;
    };
    // The one way a plug-in's script reaches the page (ScriptDelivery.h).
    ScriptRun RunScript(HostScript script);
    // Answers promise `id` of the document `document` made it in; false when
    // that document is gone (the promise went with it).
    bool Settle(long document, long id, bool ok, const nlohmann::json& value);

private:
    // Keeps one call of the simulator's waiting in the document, answered
    // when the page next calls the host: the page's call then reaches the
    // simulator at once instead of with Chromium's next batch of messages.
    void AwaitNextCall();
    // Ends a call into the current document once it is gone.
    Abandoned ForThisDocument() const;
    bool FromCurrentDocument(const nlohmann::json& params) const;
    void DocumentEnded();

    bool PageCanFetch() const { return shelf_ != nullptr && Ready() && !fetchRefused_; }
    // RunScript, console stack traces aside.
    ScriptRun RunInPage(HostScript script);
    // The fetch way for the script; nothing when the page could not fetch
    // it (then none of it ran).
    std::optional<ScriptRun> RunShelved(HostScript script);

    PageView& page_;
    std::string frameId_;
    std::optional<long> context_;  // the main frame's document
    std::set<long> mainDocuments_;  // every one it showed
    std::string objectId_;          // its machinery, handed over by `inspect`
    nlohmann::json objects_ = nlohmann::json::array();
    std::string scriptId_;
    ScriptShelf* shelf_ = nullptr;
    std::string shelfOrigin_;
    bool fetchRefused_ = false;  // by the current document (its CSP, say)
    bool installed_ = false;
    // The current document came after Install: its machinery is handed
    // over (or on its way), unlike that of the start tab's blank document.
    bool expectsMachinery_ = false;
};

}  // namespace hostsim
