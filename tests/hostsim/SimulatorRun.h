#pragma once
// Runs tavro-hostsim as its own process, the way a developer does, in a fresh
// folder that holds the simulated drive, the page, the transcript and the
// temporary folder Chromium's profile goes to. The simulator is sent SIGTERM
// if the test process dies, so no browser outlives a failed test.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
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
    std::filesystem::path TranscriptFile() const { return folder_ / "transcript.json"; }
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

    // How the next runs are made: a command the simulator's command line is
    // handed to (e.g. unshare), environment variables set for it, and
    // whether it gets --root (without, it makes a temporary drive).
    std::vector<std::string> wrapper;
    std::vector<std::pair<std::string, std::string>> environment;
    bool passRoot = true;

    // Runs the simulator with --root, --transcript, --intercept and the rest.
    SimulatorRun Run(const std::string& mode, std::vector<std::string> arguments);

    // Starts it and returns its pid; the caller ends it.
    int Start(const std::string& mode, std::vector<std::string> arguments);
    // The run a started simulator made, once it ended with this wait status.
    SimulatorRun Collect(int status) const;

    // Later runs start the simulator through this command (its arguments
    // follow), as a namespace or another wrapper would.
    void WrapWith(std::vector<std::string> command) { wrapper = std::move(command); }

    // Chromium profile folders left in the temporary folder of the runs.
    std::vector<std::filesystem::path> LeftProfiles() const;

private:
    std::vector<std::string> Command(const std::string& mode, std::vector<std::string> arguments) const;
    std::filesystem::path folder_;
    int pages_ = 0;
};

std::vector<unsigned char> ReadBytes(const std::filesystem::path& file);
std::string Sha256Hex(const std::vector<unsigned char>& bytes);
std::string Hex(const std::vector<unsigned char>& bytes);
// Width and height of a PNG ({0, 0} when it does not decode).
std::pair<unsigned, unsigned> PngSize(const std::filesystem::path& png);
// Distinct RGBA colours of a PNG (0 when it does not decode).
std::size_t DistinctColours(const std::filesystem::path& png);
// Where a transcript file breaks transcript.schema.json; empty when it
// follows it.
std::string SchemaViolations(const std::filesystem::path& transcript);
// Processes whose command line mentions the text.
std::vector<int> ProcessesMentioning(const std::string& text);
// The renderer processes of the Chromium whose profile this is.
std::vector<int> RenderersOf(const std::filesystem::path& profile);

}  // namespace hostsim::testing
