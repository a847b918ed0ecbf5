/*
 * Turns a binding payload into a checked JSON call, and derives from such a call its display name
 * and its transcript entry. Decoding comes first: BridgeCallName reads "object" as a string
 * without testing it again.
 */
#include "session/BridgeCalls.h"

#include "session/Transcript.h"

namespace hostsim {

std::optional<nlohmann::json> DecodeBridgeCall(const std::string& payload) {
    // With exceptions off, malformed text parses to a discarded value, which the object test below
    // turns away.
    nlohmann::json call = nlohmann::json::parse(payload, nullptr, false);
    if (!call.is_object() || !call.contains("name") || !call["name"].is_string()) return std::nullopt;
    // Either member marks the promise form, which then needs both, so a call with only an "id" is
    // refused instead of passing as a page function call.
    const bool promised = call.contains("object") || call.contains("id");
    if (promised) {
        if (!call.contains("object") || !call["object"].is_string()) return std::nullopt;
        if (!call.contains("id") || !call["id"].is_number_integer()) return std::nullopt;
        if (call.contains("args")) return std::nullopt;
    } else if (call.contains("value") || (call.contains("args") && !call["args"].is_array())) {
        return std::nullopt;
    }
    return call;
}

std::string BridgeCallName(const nlohmann::json& call) {
    const std::string name = call.value("name", std::string());
    return call.contains("object") ? call["object"].get<std::string>() + "." + name : name;
}

nlohmann::json BridgeCallRecord(const nlohmann::json& call) {
    nlohmann::json entry = {{"name", call.value("name", std::string())}};
    if (call.contains("object")) entry["object"] = call["object"];
    if (call.contains("args")) entry["args"] = Transcript::Shorten(call["args"]);
    if (call.contains("value")) entry["value"] = Transcript::Shorten(call["value"]);
    return entry;
}

}  // namespace hostsim
