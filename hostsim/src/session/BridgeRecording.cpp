/*
 * Builds one JSON document out of set-up entries and finished calls, and writes it as text. A call
 * is gathered in call_ between BeginCall and EndCall, and only EndCall moves it into "calls".
 * Whether call_ is set also decides where a script goes, so the two must enclose everything the
 * plug-in does for the call. WriteTo reads data_ alone, so a call still under way is not in its
 * output.
 */
#include "session/BridgeRecording.h"

#include <set>

#include "session/OutputFiles.h"

namespace hostsim {
namespace {

constexpr int kFormat = 1;

// What the host did for a call; the page's own doings (console lines,
// requests) are not the plug-in's answer.
const std::set<std::string> kHostRecords = {"dialog",     "report",    "fileWritten",      "browserOpen",
                                            "shellOpen", "viewExport", "pictureConversion"};

}  // namespace

BridgeRecording::BridgeRecording(const std::string& host) {
    data_ = {{"format", kFormat}, {"host", host}, {"setup", nlohmann::json::array()}, {"calls", nlohmann::json::array()}};
}

void BridgeRecording::DefineFunction(const std::string& fullName) {
    data_["setup"].push_back({{"defineFunction", fullName}});
}

void BridgeRecording::DefineObject(const std::string& name, const nlohmann::json& functions) {
    data_["setup"].push_back({{"defineObject", name}, {"functions", functions}});
}

void BridgeRecording::Script(std::string text) {
    if (call_) {
        (*call_)["scripts"].push_back(std::move(text));
    } else {
        data_["setup"].push_back({{"script", std::move(text)}});
    }
}

// Arguments and value are copied whole, and "scripts" starts as an empty array, so a call that
// runs no script still shows one. A second BeginCall before EndCall would replace the call under
// way.
void BridgeRecording::BeginCall(const nlohmann::json& call, std::size_t firstRecord) {
    nlohmann::json entry = {{"name", call.value("name", std::string())}};
    if (call.contains("object")) entry["object"] = call["object"];
    if (call.contains("args")) entry["args"] = call["args"];
    if (call.contains("value")) entry["value"] = call["value"];
    entry["scripts"] = nlohmann::json::array();
    call_ = std::move(entry);
    firstRecord_ = firstRecord;
}

void BridgeRecording::EndCall(const nlohmann::json& log, const nlohmann::json& answer) {
    if (!call_) return;
    nlohmann::json records = nlohmann::json::array();
    // Scanning from firstRecord_ leaves out earlier calls' records: with 12 it looks at log[12] up
    // to the end of the log as it is now, so the host's records must be logged before EndCall.
    for (std::size_t i = firstRecord_; i < log.size(); ++i) {
        const std::string kind = log[i].value("kind", std::string());
        if (kHostRecords.count(kind) == 0) continue;
        nlohmann::json record = log[i];
        // Times and this machine's own paths belong to the run, not to the
        // plug-in's answer.
        record.erase("ms");
        record.erase("native");
        records.push_back(std::move(record));
    }
    (*call_)["host"] = std::move(records);
    // A null answer leaves the member out, so a call without an answer differs from one answered
    // with any other value.
    if (!answer.is_null()) (*call_)["answer"] = answer;
    data_["calls"].push_back(std::move(*call_));
    // The value was moved from, but the optional still counts as set; without the reset the next
    // script would go into the finished call instead of the set-up.
    call_.reset();
}

std::optional<std::string> BridgeRecording::WriteTo(const std::filesystem::path& file) const {
    // One call per line keeps a drift readable in a diff.
    std::string text = "{\"format\": " + std::to_string(kFormat) + ",\n \"host\": " + data_["host"].dump() +
                       ",\n \"setup\": [";
    const char* separator = "\n  ";
    for (const auto& entry : data_["setup"]) {
        // Bytes that are not valid UTF-8 become replacement characters; the default handler would
        // throw and no file would be written.
        text += separator + entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        separator = ",\n  ";
    }
    text += "],\n \"calls\": [";
    separator = "\n  ";
    for (const auto& entry : data_["calls"]) {
        text += separator + entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        separator = ",\n  ";
    }
    text += "]}\n";
    return WriteOutputFile(file, text);
}

}  // namespace hostsim
