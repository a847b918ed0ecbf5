// End-to-end preview against the floor of its design, for both hosts and a
// captured view of about 1, 10, 30 and 60 MB of PNG.
//
// End to end: one tavro-hostsim run with a real Chromium; the page asks for
// the preview twice and measures, each time, from its getPreviewImage call
// until its dispatchWebViewEvent holds the bytes (first_ms for the session's
// first preview, e2e_ms for the next one of the same unchanged view, half a
// second later).
//
// Floor: the same Chromium started the same way, the same page origin; the
// page fetches exactly the script text the plug-in produced (rebuilt here
// from the PNG the plug-in read) from a local HTTP server of this program and
// runs it with indirect eval, measured the same way (floor_ms, the second
// run). Rounds alternate between the two; the figures are medians.
//
// Also: the simulator's peak memory against the script text, and the
// simulated export's own time (the drawing and its encodings, in this
// process) for a first export and for one of the unchanged view. A summary
// with the growth per PNG megabyte ends the output.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "hosts/SimulatedDrawing.h"
#include "acsim/Pictures.h"
#include "tavro/PageBridge.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;

// Random opaque pixels compress to nothing: about 3.5 PNG bytes per pixel.
hostsim::DrawingSetting ViewFor(int megabytes) {
    const int side = static_cast<int>(std::sqrt(megabytes * 1024.0 * 1024.0 / 3.5));
    hostsim::DrawingSetting setting;
    setting.width = side;
    setting.height = side;
    setting.noise = true;
    return setting;
}

std::string SizeText(const hostsim::DrawingSetting& setting) {
    return std::to_string(setting.width) + "x" + std::to_string(setting.height);
}

double Median(std::vector<double> values) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One tavro-hostsim session; its transcript, or null when it failed.
nlohmann::json RunSimulator(const std::string& mode, const fs::path& folder, const fs::path& pageDir,
                            const hostsim::DrawingSetting& view) {
    const fs::path transcript = folder / "transcript.json";
    fs::remove(transcript);
    fs::remove_all(folder / "drive");
    fs::create_directories(folder / "drive");
    std::vector<std::string> command = {TAVRO_HOSTSIM, mode, "--root", (folder / "drive").string(),
                                        "--page-dir", pageDir.string(), "--intercept", "--timeout", "300",
                                        "--transcript", transcript.string(), "--view-noise",
                                        "--view", SizeText(view)};
    // The page's side is measured: Archicad's conversion of the unchanged
    // view is answered from its cache after the first preview.
    if (mode == "archicad") command.push_back("--picture-cache");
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

// The preview the plug-in read: the PNG in the cache folder on the drive.
std::optional<std::vector<unsigned char>> PreviewOnDrive(const fs::path& drive) {
    for (const auto& entry : fs::recursive_directory_iterator(drive)) {
        const fs::path& path = entry.path();
        if (entry.is_regular_file() && path.extension() == ".png" && path.parent_path().filename() == "cache") {
            std::ifstream file(path, std::ios::binary);
            return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
        }
    }
    return std::nullopt;
}

// Serves one text at /script from 127.0.0.1, to any origin.
class ScriptServer {
public:
    explicit ScriptServer(const std::string& script) : script_(script) {
        server_.Get("/script", [this](const httplib::Request&, httplib::Response& response) {
            response.set_header("Access-Control-Allow-Origin", "*");
            response.set_header("Cache-Control", "no-store");
            response.set_content_provider(
                script_.size(), "text/javascript; charset=utf-8",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    sink.write(script_.data() + offset, std::min<std::size_t>(length, 1u << 20));
                    return true;
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~ScriptServer() {
        server_.stop();
        thread_.join();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/script"; }

private:
    const std::string& script_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// The floor page with the script's address in it.
void WriteFloorPage(const fs::path& folder, const std::string& address) {
    std::ifstream source(fs::path(TAVRO_FLOOR_PAGE) / "index.html");
    std::string page((std::istreambuf_iterator<char>(source)), {});
    const std::string mark = "@SCRIPT_ADDRESS@";
    page.replace(page.find(mark), mark.size(), address);
    fs::create_directories(folder);
    std::ofstream(folder / "index.html") << page;
}

// The simulator's own work in an export of the view, as it does it: the
// first time, and again for the unchanged view.
struct ExportTimes {
    double firstMs = NAN;
    double repeatedMs = NAN;
};

// Archicad's export is its save and its conversion, with the picture cache
// the benchmark's sessions ask for. The conversion is handed the TIFF the
// add-on read back, equal bytes elsewhere in memory, which the cache has to
// recognise.
ExportTimes TimeExports(const std::string& mode, const hostsim::DrawingSetting& view) {
    ExportTimes times;
    const bool archicad = mode == "archicad";
    const simhost::PictureFormat format = archicad ? simhost::PictureFormat::kTiff : simhost::PictureFormat::kPng;
    const std::shared_ptr<simhost::ViewPicture> picture = hostsim::SessionView(view);
    acsim::PictureCache cache;
    auto convert = [&cache](const acsim::PictureBytes& tiff) {
        std::shared_ptr<const acsim::PictureBytes> png = cache.Find(tiff.data(), tiff.size());
        if (!png) {
            png = acsim::PngOfTiff(tiff.data(), tiff.size());
            cache.Converted(tiff.data(), tiff.size(), png);
        }
        benchmark::DoNotOptimize(png);
    };
    auto start = Clock::now();
    std::shared_ptr<const acsim::PictureBytes> bytes = picture->Encoded(format);
    benchmark::DoNotOptimize(bytes);
    if (archicad && bytes) cache.Saved(bytes);
    double elapsed = MillisecondsSince(start);
    const acsim::PictureBytes readBack = archicad && bytes ? *bytes : acsim::PictureBytes();
    start = Clock::now();
    if (archicad) convert(readBack);
    times.firstMs = elapsed + MillisecondsSince(start);

    start = Clock::now();
    bytes = picture->Encoded(format);
    benchmark::DoNotOptimize(bytes);
    if (archicad && bytes) {
        cache.Saved(bytes);
        convert(readBack);
    }
    times.repeatedMs = MillisecondsSince(start);
    return times;
}

struct Figures {
    double pngMB = 0, scriptMB = 0;
    double firstMs = 0, e2eMs = 0, floorMs = 0;
    std::vector<double> e2eRounds, floorRounds;
    double peakMB = 0;
    ExportTimes exports;
};
std::map<std::string, std::map<int, Figures>> summary;

void PreviewAgainstFloor(benchmark::State& state, const std::string& mode) {
    const int megabytes = static_cast<int>(state.range(0));
    const hostsim::DrawingSetting view = ViewFor(megabytes);
    const fs::path folder = fs::temp_directory_path() / ("tavro-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(folder);
    std::vector<double> first, repeated, floor;
    double peakKiB = 0;
    std::size_t pngBytes = 0;
    std::string script;
    std::optional<ScriptServer> server;
    for (auto _ : state) {
        nlohmann::json record = RunSimulator(mode, folder, TAVRO_PREVIEW_PAGE, view);
        if (record.is_null()) {
            state.SkipWithError("the simulator run failed");
            break;
        }
        const nlohmann::json& done = record["done"];
        first.push_back(done["first"]["ms"].get<double>());
        repeated.push_back(done["repeated"]["ms"].get<double>());
        peakKiB = std::max(peakKiB, record["peakMemoryKiB"].get<double>());
        if (!server) {
            const auto png = PreviewOnDrive(folder / "drive");
            if (!png || png->size() != done["repeated"]["bytes"].get<std::size_t>()) {
                state.SkipWithError("the preview on the drive is not the one the page got");
                break;
            }
            pngBytes = png->size();
            script = mode == "vectorworks" ? tavro::MakeVectorworksImageEventScript(*png)
                                           : tavro::MakeArchicadImageEventScript(*png);
            server.emplace(script);
            WriteFloorPage(folder / "floor-page", server->Address());
        }
        nlohmann::json floorRecord = RunSimulator(mode, folder, folder / "floor-page", view);
        if (floorRecord.is_null()) {
            state.SkipWithError("the floor run failed");
            break;
        }
        floor.push_back(floorRecord["done"]["repeated"]["ms"].get<double>());
        state.SetIterationTime(repeated.back() / 1000.0);
    }
    server.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (floor.empty()) return;

    Figures figures;
    figures.pngMB = pngBytes / 1048576.0;
    figures.scriptMB = script.size() / 1048576.0;
    figures.firstMs = Median(first);
    figures.e2eMs = Median(repeated);
    figures.floorMs = Median(floor);
    figures.e2eRounds = repeated;
    figures.floorRounds = floor;
    figures.peakMB = peakKiB / 1024.0;
    figures.exports = TimeExports(mode, view);
    summary[mode][megabytes] = figures;

    state.counters["png_MB"] = figures.pngMB;
    state.counters["first_ms"] = figures.firstMs;
    state.counters["e2e_ms"] = figures.e2eMs;
    state.counters["floor_ms"] = figures.floorMs;
    state.counters["e2e_per_floor"] = figures.e2eMs / figures.floorMs;
    state.counters["peak_RSS_MB"] = figures.peakMB;
    state.counters["peak_per_script"] = figures.peakMB / figures.scriptMB;
    state.counters["export_first_ms"] = figures.exports.firstMs;
    state.counters["export_repeated_ms"] = figures.exports.repeatedMs;
}

void PrintSummary() {
    for (const auto& [mode, sizes] : summary) {
        std::cout << "\n" << mode << ": PNG MB | first ms | e2e ms | floor ms | e2e/floor | export first/repeated ms"
                  << " | peak RSS MB / script MB\n";
        for (const auto& [megabytes, f] : sizes) {
            std::printf("  %6.1f | %8.0f | %6.0f | %8.0f | %9.2f | %8.0f / %-8.1f | %6.0f / %.0f = %.2f\n", f.pngMB,
                        f.firstMs, f.e2eMs, f.floorMs, f.e2eMs / f.floorMs, f.exports.firstMs, f.exports.repeatedMs,
                        f.peakMB, f.scriptMB, f.peakMB / f.scriptMB);
            // The rounds themselves, in their order: how much the machine moved.
            std::printf("         rounds e2e / floor ms:");
            for (std::size_t i = 0; i < f.e2eRounds.size() && i < f.floorRounds.size(); ++i)
                std::printf(" %.0f/%.0f", f.e2eRounds[i], f.floorRounds[i]);
            std::printf("\n");
        }
        if (sizes.size() >= 2) {
            const Figures& low = sizes.begin()->second;
            const Figures& high = sizes.rbegin()->second;
            const double span = high.pngMB - low.pngMB;
            std::printf("  growth per PNG MB: e2e %.1f ms, floor %.1f ms, first %.1f ms\n", (high.e2eMs - low.e2eMs) / span,
                        (high.floorMs - low.floorMs) / span, (high.firstMs - low.firstMs) / span);
        }
    }
}

}  // namespace

BENCHMARK_CAPTURE(PreviewAgainstFloor, vectorworks, std::string("vectorworks"))
    ->Arg(1)->Arg(10)->Arg(30)->Arg(60)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PreviewAgainstFloor, archicad, std::string("archicad"))
    ->Arg(1)->Arg(10)->Arg(30)->Arg(60)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
