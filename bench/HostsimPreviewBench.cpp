// End-to-end preview: for a captured view of about 1, 10 and 30 MB of PNG,
// the time the page measures from its getPreviewImage call until its
// dispatchWebViewEvent holds the bytes, and the simulator's peak memory, for
// both hosts. Each iteration is one tavro-hostsim run with a real Chromium;
// the reported time is the page's own measurement.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

// Random opaque pixels compress to nothing: about 3.5 PNG bytes per pixel.
std::string ViewFor(int megabytes) {
    const int side = static_cast<int>(std::sqrt(megabytes * 1024.0 * 1024.0 / 3.5));
    return std::to_string(side) + "x" + std::to_string(side);
}

nlohmann::json RunOnce(const std::string& mode, int megabytes, const std::filesystem::path& folder) {
    const std::filesystem::path transcript = folder / "transcript.json";
    std::filesystem::remove(transcript);
    std::vector<std::string> command = {TAVRO_HOSTSIM, mode, "--root", (folder / "drive").string(),
                                        "--page-dir", TAVRO_PREVIEW_PAGE, "--intercept", "--timeout", "240",
                                        "--transcript", transcript.string(), "--view-noise",
                                        "--view", ViewFor(megabytes)};
    std::vector<char*> argv;
    for (auto& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream stream(transcript);
    nlohmann::json record = nlohmann::json::parse(stream, nullptr, false);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || record.is_discarded() || !record.contains("done")) {
        return nullptr;
    }
    return record;
}

void PreviewEndToEnd(benchmark::State& state, const std::string& mode) {
    const int megabytes = static_cast<int>(state.range(0));
    std::random_device random;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tavro-bench-" + std::to_string(random()));
    std::filesystem::create_directories(folder / "drive");
    double bytes = 0;
    double peakKiB = 0;
    for (auto _ : state) {
        nlohmann::json record = RunOnce(mode, megabytes, folder);
        if (record.is_null()) {
            state.SkipWithError("the simulator run failed");
            break;
        }
        state.SetIterationTime(record["done"]["ms"].get<double>() / 1000.0);
        bytes = record["done"]["bytes"].get<double>();
        peakKiB = std::max(peakKiB, record["peakMemoryKiB"].get<double>());
    }
    state.counters["png_MB"] = bytes / (1024.0 * 1024.0);
    state.counters["peak_RSS_MB"] = peakKiB / 1024.0;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

BENCHMARK_CAPTURE(PreviewEndToEnd, vectorworks, std::string("vectorworks"))
    ->Arg(1)->Arg(10)->Arg(30)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PreviewEndToEnd, archicad, std::string("archicad"))
    ->Arg(1)->Arg(10)->Arg(30)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
