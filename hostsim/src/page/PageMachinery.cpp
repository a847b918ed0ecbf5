#include "page/PageMachinery.h"

#include "PageMachineryScript.h"

#include <tavro/Utf.h>

namespace hostsim {
namespace {

std::string BootstrapScript(const nlohmann::json& objects) {
    return std::string(kPageMachineryScript) + "(" +
           objects.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ", inspect);";
}

}  // namespace

PageMachinery::PageMachinery(PageView& page, std::string mainFrameId) : page_(page), frameId_(std::move(mainFrameId)) {}

void PageMachinery::Install() {
    page_.AddBinding(kBindingName);
    scriptId_ = page_.AddScriptOnNewDocument(BootstrapScript(objects_), true);
}

bool PageMachinery::Observe(const nlohmann::json& event) {
    const std::string method = TextAt(event, "method");
    const nlohmann::json& params = event.contains("params") ? event["params"] : event;
    if (method == "Runtime.executionContextCreated") {
        const nlohmann::json context = params.value("context", nlohmann::json::object());
        const nlohmann::json aux = context.is_object() ? context.value("auxData", nlohmann::json::object())
                                                       : nlohmann::json::object();
        if (aux.is_object() && TextAt(aux, "frameId") == frameId_ && aux.value("isDefault", false) &&
            context.contains("id") && context["id"].is_number_integer()) {
            context_ = context["id"].get<long>();
            objectId_.clear();
            fetchRefused_ = false;
        }
        return true;
    }
    if (method == "Runtime.executionContextDestroyed") {
        if (params.contains("executionContextId") && params["executionContextId"].is_number_integer() &&
            params["executionContextId"].get<long>() == Document()) {
            context_.reset();
            objectId_.clear();
        }
        return true;
    }
    if (method == "Runtime.executionContextsCleared") {
        context_.reset();
        objectId_.clear();
        return true;
    }
    if (method == "Runtime.inspectRequested") {
        // Only the main document's own machinery: a frame's would answer
        // promises of another document.
        if (FromMainDocument(params) && params.contains("object")) {
            objectId_ = TextAt(params["object"], "objectId");
            AwaitNextCall();
        }
        return true;
    }
    // The waiting call was just answered: another waits for the next one.
    if (method == "Runtime.bindingCalled" && TextAt(params, "name") == kBindingName && FromMainDocument(params)) {
        AwaitNextCall();
    }
    return false;
}

void PageMachinery::AwaitNextCall() {
    if (Ready()) page_.PostCallFunctionAwaiting(objectId_, "function () { return this.awaitNextCall(); }");
}

bool PageMachinery::FromMainDocument(const nlohmann::json& params) const {
    return context_ && params.is_object() && params.contains("executionContextId") &&
           params["executionContextId"].is_number_integer() && params["executionContextId"].get<long>() == *context_;
}

void PageMachinery::DefineObject(const std::string& name, const std::vector<std::string>& functions,
                                 bool documentShowing) {
    objects_.push_back({{"name", name}, {"functions", functions}});
    if (!scriptId_.empty()) page_.RemoveScriptOnNewDocument(scriptId_);
    scriptId_ = page_.AddScriptOnNewDocument(BootstrapScript(objects_), true);
    // A document already showing gets it too (a late registration).
    if (documentShowing && Ready()) {
        page_.CallFunctionOn(objectId_, "function (name, functions) { this.defineObject(name, functions); }",
                             nlohmann::json::array({name, functions}));
    }
}

std::optional<std::string> PageMachinery::DefineFunction(const std::string& fullName) {
    if (!Ready()) return "the page has no simulator machinery (it is not the palette's document)";
    return page_.CallFunctionOn(objectId_, "function (name) { this.defineFunction(name); }",
                                nlohmann::json::array({fullName}));
}

void PageMachinery::ServeLongScripts(ScriptShelf& shelf, std::string origin) {
    shelf_ = &shelf;
    shelfOrigin_ = std::move(origin);
}

std::optional<PageMachinery::ScriptRun> PageMachinery::RunShelved(const std::string& path) {
    PageView::Outcome outcome;
    try {
        outcome = page_.CallFunctionAwaiting(objectId_, "function (origin, path) { return this.fetchShelved(origin, path); }",
                                             nlohmann::json::array({shelfOrigin_, path}));
    } catch (...) {
        shelf_->Withdraw(path);
        throw;
    }
    shelf_->Withdraw(path);
    if (!outcome.exception && outcome.value == "fetched") {
        return ScriptRun{page_.CallFunctionOn(objectId_, "function () { this.runFetched(); }", nlohmann::json::array()),
                         true};
    }
    // Not fetched (the document's policy, say): every later long script of
    // this document takes the DevTools way at once.
    fetchRefused_ = true;
    return std::nullopt;
}

PageMachinery::ScriptRun PageMachinery::RunScript(const std::string& script) {
    if (Fetches(script.size())) {
        if (std::optional<ScriptRun> run = RunShelved(shelf_->Offer(script))) return *run;
    }
    if (script.size() <= PageView::kScriptPieceBytes || !Ready()) return {page_.Evaluate(script)};
    return {page_.EvaluateInPieces(script, objectId_)};
}

PageMachinery::ScriptRun PageMachinery::RunScript(std::u16string_view script) {
    if (Fetches(script.size())) {
        if (std::optional<ScriptRun> run = RunShelved(shelf_->Offer(script))) return *run;
    }
    return RunScript(tavro::Utf16ToUtf8(script));
}

bool PageMachinery::Settle(long document, long id, bool ok, const nlohmann::json& value) {
    if (!Ready() || document != Document()) return false;
    page_.CallFunctionOn(objectId_, "function (id, ok, value) { this.settle(id, ok, value); }",
                         nlohmann::json::array({id, ok, value}));
    return true;
}

}  // namespace hostsim
