/*
 * Passes the scripts to Node.js as a JSON array in a temporary file, catches the evaluator's
 * standard output in a second one, and turns that JSON into a PageState.
 */
#include "PageScriptEvaluator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tavro::testing {
namespace {

std::filesystem::path UniqueTempFile(const char* suffix) {
    std::random_device random;
    return std::filesystem::temp_directory_path() /
           ("tavro-page-" + std::to_string(random()) + "-" + std::to_string(random()) + suffix);
}

}  // namespace

PageState EvaluatePageScripts(const std::vector<std::string>& scripts) {
    const auto input = UniqueTempFile(".json");
    const auto output = UniqueTempFile(".out.json");
    // The unnamed stream closes at the end of this statement, so the file is complete before Node
    // opens it.
    std::ofstream(input, std::ios::binary) << nlohmann::json(scripts).dump();

    const std::string command = std::string("\"") + TAVRO_NODE_EXECUTABLE + "\" \"" + TAVRO_PAGE_EVALUATOR +
                                "\" \"" + input.string() + "\" > \"" + output.string() + "\"";
    const int status = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(output, std::ios::binary).rdbuf();
    // Both files go before the status is checked, so a failed run leaves none behind.
    std::filesystem::remove(input);
    std::filesystem::remove(output);
    if (status != 0) throw std::runtime_error("node failed: " + command);

    // Output that is not JSON, or lacks one of the five keys, throws a nlohmann exception, not the
    // runtime_error above.
    const auto result = nlohmann::json::parse(text.str());
    PageState state;
    state.events = result.at("events");
    state.localStorage = result.at("localStorage");
    state.sessionStorage = result.at("sessionStorage");
    state.errors = result.at("errors").get<std::vector<std::string>>();
    state.globals = result.at("globals").get<std::vector<std::string>>();
    return state;
}

}  // namespace tavro::testing
