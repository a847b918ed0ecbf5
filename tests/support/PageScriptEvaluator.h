#pragma once
// Evaluates scripts a plug-in sent to its page in Node.js, so tests check what
// the page ends up holding rather than the script texts.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavro::testing {

struct PageState {
    nlohmann::json events = nlohmann::json::array();  // what dispatchWebViewEvent received
    nlohmann::json localStorage = nlohmann::json::object();
    nlohmann::json sessionStorage = nlohmann::json::object();
    std::vector<std::string> errors;   // scripts that threw
    std::vector<std::string> globals;  // globals the scripts created (tavroIntegrator)
};

// Throws std::runtime_error when Node cannot be run.
PageState EvaluatePageScripts(const std::vector<std::string>& scripts);

}  // namespace tavro::testing
