#pragma once
// Runs tavro-hostsim as its own process, the way a developer does, in a fresh
// folder that holds the simulated drive, the page, the transcript and the
// temporary folder Chromium's profile goes to. The simulator is sent SIGTERM
// if the test process dies, so no browser outlives a failed test.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostsim::testing {

struct SimulatorRun {
    int exitCode = -1;
    std::string output;      // standard output and error
    nlohmann::json transcript;
    nlohmann::json done;     // the page's report; null when there was none
    std::filesystem::path root;

    // Log entries of one kind, in order.
    std::vector<nlohmann::json> Log(const std::string& kind) const;
};

class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path Root() const { return folder_ / "drive"; }
    // $HOME of the runs.
    std::filesystem::path HomeFolder() const { return folder_ / "home"; }
    // The working folder of the runs.
    std::filesystem::path WorkingFolder() const { return folder_ / "cwd"; }
    // A page folder with the probe page and its steps.
    std::filesystem::path ProbePage(const nlohmann::json& steps);
    // A page folder with one index.html of this content.
    std::filesystem::path Page(const std::string& html);
    std::filesystem::path Dialogs(const nlohmann::json& answers);

    // Runs the simulator with --root, --transcript, --intercept and the rest.
    SimulatorRun Run(const std::string& mode, std::vector<std::string> arguments);

    // Starts it and returns its pid; the caller ends it.
    int Start(const std::string& mode, std::vector<std::string> arguments);

    // Later runs start the simulator through this command (its arguments
    // follow), as a namespace or another wrapper would.
    void WrapWith(std::vector<std::string> wrapper) { wrapper_ = std::move(wrapper); }

    // Chromium profile folders left in the temporary folder of the runs.
    std::vector<std::filesystem::path> LeftProfiles() const;

private:
    std::vector<std::string> Command(const std::string& mode, std::vector<std::string> arguments) const;
    std::filesystem::path folder_;
    std::vector<std::string> wrapper_;
    int pages_ = 0;
};

std::vector<unsigned char> ReadBytes(const std::filesystem::path& file);
std::string Sha256Hex(const std::vector<unsigned char>& bytes);
std::string Hex(const std::vector<unsigned char>& bytes);
// Distinct RGBA colours of a PNG (0 when it does not decode).
std::size_t DistinctColours(const std::filesystem::path& png);
// Processes whose command line mentions the text.
std::vector<int> ProcessesMentioning(const std::string& text);

}  // namespace hostsim::testing
