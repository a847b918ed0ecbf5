// The plug-in's side of the palette's page, as the host's web view offers
// it (scripts, page functions, bridge objects), and the page's calls routed
// to the plug-in with the answers routed back to the document that called.

#include "session/RunningSession.h"

#include <future>
#include <iostream>

#include "page/ScriptDelivery.h"
#include "session/BridgeCalls.h"

namespace hostsim {
namespace {

constexpr const char* kCallerGone = "the document that called is gone";

}  // namespace

// While navigated_ is false the address is only kept; afterwards a new one navigates at once.
void Session::LoadAddress(const std::string& address) {
    transcript_.Log("loadAddress", {{"address", address}});
    address_ = address;
    if (navigated_) Navigate();
}

// The script is recorded as the plug-in gave it; a long script's digest is
// taken while the page gets it.
void Session::RunScript(HostScript script) {
    if (recording_) recording_->Script(script.Utf8());
    // The digest captures its own HostScript, because it may run on another thread while the one
    // below goes to the page.
    auto digest = [script] { return script.Visit([](const auto& text) { return Transcript::Digest(text); }); };
    std::future<nlohmann::json> later;
    std::size_t entry = 0;
    // The entry is logged before the script runs in both cases, so it precedes whatever the run
    // logs. Above the limit it starts without the digest, whose members are amended in later.
    if (script.Units() > kFetchedScriptBytes) {
        later = std::async(std::launch::async, digest);
        entry = transcript_.LogHeld("script");
    } else {
        entry = transcript_.LogHeld("script", digest());
    }
    OnPage("running a script", [&] {
        const PageMachinery::ScriptRun run = machinery_->RunScript(script);
        if (run.fetched) transcript_.Amend(entry, "fetched", true);
        if (run.inPage) transcript_.Amend(entry, "ranInPage", {{"at", run.inPage->began}, {"ms", run.inPage->ms}});
        if (run.exception) PageError("a script the plug-in ran threw: " + *run.exception);
    });
    if (later.valid()) {
        // Waits for the digest thread to end. Release comes after this, as the last step, so that
        // the entry has all its members by then.
        const nlohmann::json digested = later.get();
        for (const auto& [key, value] : digested.items()) transcript_.Amend(entry, key, value);
    }
    transcript_.Release(entry);
}

void Session::DefineFunction(const std::string& fullName) {
    transcript_.Log("defineFunction", {{"name", fullName}});
    if (recording_) recording_->DefineFunction(fullName);
    OnPage("defining " + fullName, [&] {
        if (auto error = machinery_->DefineFunction(fullName)) PageError("defining " + fullName + " failed: " + *error);
    });
}

void Session::DefineObject(const std::string& name, const std::vector<std::string>& functions) {
    transcript_.Log("defineObject", {{"name", name}, {"functions", functions}});
    if (recording_) recording_->DefineObject(name, functions);
    OnPage("defining " + name, [&] { machinery_->DefineObject(name, functions, navigated_); });
}

void Session::RecordFiles() {
    for (const simhost::WrittenFile& file : watch_.Changes()) {
        transcript_.Log("fileWritten", file.ToJson(options_.root));
        // A file outside the drive is logged like the others; the warning comes on top and does
        // not stop the session.
        if (!file.OnDrive(options_.root)) {
            std::cerr << "tavro-hostsim: warning: " << file.path.string() << " was written outside the simulated drive\n";
        }
    }
}

// Runs one page call from its record to its answer. The call is logged first, then the host
// handles it, then its records and files are collected, and only then is the recording closed and
// the page answered. A call without an "id" expects no answer and ends after the recording.
void Session::HandleBridgeCall(const nlohmann::json& call, long document) {
    const std::size_t callEntry = transcript_.Log("bridgeCall", BridgeCallRecord(call));
    // The call's own entry is skipped: if it is log[12], the host's records are looked for from
    // log[13].
    if (recording_) recording_->BeginCall(call, callEntry + 1);
    const std::string name = BridgeCallName(call);
    SetActivity("the plug-in handled the page's call " + name);
    nlohmann::json answer = host_->Call(call);
    SetActivity("waiting for the page");
    // Both steps come before EndCall, which picks the host's records out of the log; what is
    // logged after it would be missing from the recorded call.
    host_->CollectRecords();
    RecordFiles();
    if (recording_) recording_->EndCall(transcript_.Data()["log"], call.contains("id") ? answer : nlohmann::json());
    if (!call.contains("id")) return;
    // An answer with an "error" member rejects the call, and its value is that member. Otherwise
    // "result" is taken, or null when there is none.
    const bool ok = !answer.contains("error");
    nlohmann::json value = ok ? answer.value("result", nlohmann::json()) : answer["error"];
    transcript_.Log("bridgeResult", {{"name", name}, {ok ? "result" : "error", Transcript::Shorten(value)}});
    OnPage("answering " + name, [&] {
        bool settled = false;
        try {
            settled = machinery_->Settle(document, call["id"].get<long>(), ok, value);
        } catch (const DocumentGone&) {
            // It went while the answer was on its way.
        }
        // Reached with settled still false both when Settle says so and when it throws
        // DocumentGone, so either way the transcript shows that the result just logged did not
        // arrive.
        if (!settled) transcript_.Log("droppedResult", {{"name", name}, {"reason", kCallerGone}});
    });
}

}  // namespace hostsim
