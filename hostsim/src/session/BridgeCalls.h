#pragma once
// The page's calls into the host as the page machinery sends them: a call to
// a page function ({"name", "args"}, Vectorworks) or to a bridge object's
// function ({"id", "object", "name", "value"}, Archicad, answered through a
// promise). Payloads are checked, not trusted.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace hostsim {

// The call a binding payload holds; nothing when it is no such call.
std::optional<nlohmann::json> DecodeBridgeCall(const std::string& payload);

// "ACAPI.getPreviewImage" or "tavroIntegrator.getPreviewImage".
std::string BridgeCallName(const nlohmann::json& call);

// The call's transcript record, long texts shortened.
nlohmann::json BridgeCallRecord(const nlohmann::json& call);

}  // namespace hostsim
