/*
 * Tracks which document the page's main frame shows and runs the simulator's calls, the plug-in's
 * scripts and the promise answers inside it. Observe turns DevTools events into state: a new
 * default context sets context_, and a later inspect event brings objectId_, the handle that calls
 * into the machinery need. Ready therefore implies a known document, and both are dropped together
 * when it ends. A script goes by the shelf where that is allowed, otherwise through DevTools,
 * whole or in pieces. Calls that wait for an answer carry a check that ends them once the document
 * changes.
 */
#include "page/PageMachinery.h"

#include "PageMachineryScript.h"

#include "page/ScriptDelivery.h"

namespace hostsim {
namespace {

// Appends the call to the page script: one object A with function f gives
// ([{"functions":["f"],"name":"A"}], inspect); after it. Invalid UTF-8 in a name becomes a
// replacement character, where a plain dump would throw. inspect belongs to the command line API,
// so this script must be registered with that flag set.
std::string BootstrapScript(const nlohmann::json& objects) {
    return std::string(kPageMachineryScript) + "(" +
           objects.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ", inspect);";
}

}  // namespace

PageMachinery::PageMachinery(PageView& page, std::string mainFrameId) : page_(page), frameId_(std::move(mainFrameId)) {}

void PageMachinery::Install() {
    page_.AddBinding(kBindingName);
    scriptId_ = page_.AddScriptOnNewDocument(BootstrapScript(objects_), true);
    // Set only after both commands returned: a context observed before that does not count as
    // expecting the machinery.
    installed_ = true;
}

bool PageMachinery::IsDocumentEvent(const nlohmann::json& event) {
    const std::string method = TextAt(event, "method");
    return method == "Runtime.executionContextCreated" || method == "Runtime.executionContextDestroyed" ||
           method == "Runtime.executionContextsCleared" || method == "Runtime.inspectRequested";
}

// -1 is also what Document() gives without a document. Two unknowns then compare equal in Observe,
// which merely clears state that is already empty.
long PageMachinery::DocumentOf(const nlohmann::json& params) {
    return params.is_object() && params.contains("executionContextId") && params["executionContextId"].is_number_integer()
               ? params["executionContextId"].get<long>()
               : -1;
}

void PageMachinery::DocumentEnded() {
    context_.reset();
    objectId_.clear();
}

void PageMachinery::Observe(const nlohmann::json& event) {
    const std::string method = TextAt(event, "method");
    const nlohmann::json& params = event.contains("params") ? event["params"] : event;
    if (method == "Runtime.executionContextCreated") {
        const nlohmann::json context = params.value("context", nlohmann::json::object());
        const nlohmann::json aux = context.is_object() ? context.value("auxData", nlohmann::json::object())
                                                       : nlohmann::json::object();
        // A frame can have several contexts, such as isolated worlds; only the default one of the
        // main frame is the palette's document.
        if (aux.is_object() && TextAt(aux, "frameId") == frameId_ && aux.value("isDefault", false) &&
            context.contains("id") && context["id"].is_number_integer()) {
            context_ = context["id"].get<long>();
            mainDocuments_.insert(*context_);
            expectsMachinery_ = installed_;
            // The old handle belongs to the previous document. Ready stays false until the new
            // one's inspect event arrives.
            objectId_.clear();
            fetchRefused_ = false;
        }
    } else if (method == "Runtime.executionContextDestroyed") {
        if (DocumentOf(params) == Document()) DocumentEnded();
    } else if (method == "Runtime.executionContextsCleared") {
        DocumentEnded();
    } else if (method == "Runtime.inspectRequested") {
        // Only the main document's own machinery: a frame's would answer
        // promises of another document.
        if (FromCurrentDocument(params) && params.contains("object")) {
            objectId_ = TextAt(params["object"], "objectId");
            AwaitNextCall();
        }
    } else if (method == "Runtime.bindingCalled" && TextAt(params, "name") == kBindingName &&
               FromCurrentDocument(params)) {
        // The waiting call was just answered: another waits for the next one.
        AwaitNextCall();
    }
}

// Posted without waiting, because the answer comes only when the page next calls the host. Observe
// would otherwise block on it while handling an event.
void PageMachinery::AwaitNextCall() {
    if (Ready()) page_.PostCallFunctionAwaiting(objectId_, "function () { return this.awaitNextCall(); }");
}

// Remembers the document by value at the time of the call: made in 7, the check passes while
// context_ is 7 and gives the text once it is empty or 9. It also holds this, so it must not
// outlive the object.
Abandoned PageMachinery::ForThisDocument() const {
    return [this, document = context_]() -> std::optional<std::string> {
        if (context_ != document) return std::string(kDocumentChanged);
        return std::nullopt;
    };
}

bool PageMachinery::FromCurrentDocument(const nlohmann::json& params) const {
    return context_ && DocumentOf(params) == *context_;
}

bool PageMachinery::FromMainDocument(const nlohmann::json& params) const {
    return mainDocuments_.count(DocumentOf(params)) != 0;
}

void PageMachinery::DefineObject(const std::string& name, const std::vector<std::string>& functions,
                                 bool documentShowing) {
    // The list grows first, since the script registered below carries all objects so far. The
    // earlier registration has to go, or new documents would run both scripts.
    objects_.push_back({{"name", name}, {"functions", functions}});
    if (!scriptId_.empty()) page_.RemoveScriptOnNewDocument(scriptId_);
    scriptId_ = page_.AddScriptOnNewDocument(BootstrapScript(objects_), true);
    // A document already showing gets it too (a late registration).
    if (documentShowing && Ready()) {
        page_.CallFunctionOn(objectId_, "function (name, functions) { this.defineObject(name, functions); }",
                             nlohmann::json::array({name, functions}), ForThisDocument());
    }
}

std::optional<std::string> PageMachinery::DefineFunction(const std::string& fullName) {
    // The handle may have arrived by the time CatchUp returns, so Ready is asked a second time
    // before giving up.
    if (!Ready()) page_.CatchUp();
    if (!Ready()) {
        // Between two documents, or the new one's machinery still on its
        // way: the next document's load brings the host's definitions again.
        if (!context_ || expectsMachinery_) throw DocumentGone(kDocumentChanged);
        return "the page has no simulator machinery (it is not the palette's document)";
    }
    return page_.CallFunctionOn(objectId_, "function (name) { this.defineFunction(name); }",
                                nlohmann::json::array({fullName}), ForThisDocument());
}

void PageMachinery::ServeLongScripts(ScriptShelf& shelf, std::string origin) {
    shelf_ = &shelf;
    shelfOrigin_ = std::move(origin);
}

// Fetches first and runs second. Nothing is returned only before runFetched was called, so the
// caller can fall back to DevTools without running the script twice. The script is a view of the
// plug-in's text, hence the path is withdrawn on success and on a throw alike.
std::optional<PageMachinery::ScriptRun> PageMachinery::RunShelved(HostScript script) {
    const Abandoned abandoned = ForThisDocument();
    const std::string path = shelf_->Offer(script);
    PageView::Outcome outcome;
    try {
        outcome = page_.CallFunctionAwaiting(objectId_, "function (origin, path) { return this.fetchShelved(origin, path); }",
                                             nlohmann::json::array({shelfOrigin_, path}), abandoned, script.Units());
    } catch (...) {
        shelf_->Withdraw(path);
        throw;
    }
    shelf_->Withdraw(path);
    if (!outcome.exception && outcome.value == "fetched") {
        const PageView::Outcome ran = page_.CallFunctionForValue(
            objectId_, "function () { return this.runFetched(); }", nlohmann::json::array(), abandoned);
        ScriptRun run{ran.exception, true, std::nullopt};
        const nlohmann::json& times = ran.value;
        // The times are optional: an answer of another shape leaves inPage empty, and the run
        // still counts as fetched.
        if (!ran.exception && times.is_array() && times.size() == 2 && times[0].is_number() && times[1].is_number()) {
            run.inPage = ScriptRun::InPage{times[0].get<double>(), times[1].get<double>()};
        }
        return run;
    }
    // Not fetched (the document's policy, say): every later long script of
    // this document takes the DevTools way at once.
    fetchRefused_ = true;
    return std::nullopt;
}

PageMachinery::ScriptRun PageMachinery::RunScript(HostScript script) {
    if (!WithoutConsoleStacks(script.Units())) return RunInPage(script);
    // Back on however the run ends (a document gone throws).
    struct StacksOff {
        PageView& page;
        explicit StacksOff(PageView& view) : page(view) { page.CaptureStackFrames(0); }
        // Runs after RunInPage has finished or thrown. An exception leaving a destructor would end
        // the process, so it is swallowed here.
        ~StacksOff() {
            try {
                page.CaptureStackFrames(PageView::kDefaultStackFrames);
            } catch (...) {
                // The page went with its session: nothing to put back.
            }
        }
    } stacksOff(page_);
    return RunInPage(script);
}

PageMachinery::ScriptRun PageMachinery::RunInPage(HostScript script) {
    if (FirstWay(script.Units(), PageCanFetch()) == ScriptWay::kFetch) {
        if (std::optional<ScriptRun> run = RunShelved(script)) return *run;
    }
    // A UTF-16 script is converted only now, when it goes through DevTools.
    std::string converted;
    // Both arms are lvalues, so a UTF-8 script is used in place without a copy; converted is
    // declared outside to outlive the reference.
    const std::string& text = script.IsUtf16() ? (converted = script.Utf8()) : *script.Utf8Text();
    // Measured after conversion, as bytes: 1000 euro signs are 1000 UTF-16 units but 3000 bytes
    // here.
    if (DevToolsWay(text.size(), Ready()) == ScriptWay::kPieces) {
        return {page_.EvaluateInPieces(text, objectId_, kScriptPieceBytes, ForThisDocument()), false, std::nullopt};
    }
    return {page_.Evaluate(text, ForThisDocument()), false, std::nullopt};
}

// A promise made in document 7 is not settled once 9 shows, because its id means nothing there.
// Ready is needed as well: without the handle there is nothing to call.
bool PageMachinery::Settle(long document, long id, bool ok, const nlohmann::json& value) {
    if (!Ready() || document != Document()) return false;
    page_.CallFunctionOn(objectId_, "function (id, ok, value) { this.settle(id, ok, value); }",
                         nlohmann::json::array({id, ok, value}), ForThisDocument());
    return true;
}

}  // namespace hostsim
