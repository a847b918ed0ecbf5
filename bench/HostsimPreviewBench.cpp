// The preview as a user lives it, against the floor of its design, for both
// hosts and a captured view of about 1, 10, 30 and 60 MB of PNG.
//
// Changed view (the figure that counts): one tavro-hostsim run with
// --view-changing and a real Chromium; the page asks for the preview twice,
// half a second apart, and each export is another picture, so the second
// preview's script is a text V8 has not seen (e2e_ms). The page marks when
// the event arrived and how long Uint8Array.from took, on the document's
// clock, and the transcript has when the simulator's page side began to run
// the event's script on that clock: from there to the event's arrival, plus
// Uint8Array.from, is the part V8 explains, of this very preview; the rest
// of e2e (taken in each round, the median of the rounds), per MiB of script,
// is the simulator's and the add-on's. The page then fetches and evaluates a
// changed text of the same size itself, printed beside it: what a fresh
// evaluation of that size takes in the same session.
//
// Floor: the same Chromium started the same way, the same page origin; the
// page fetches the plug-in's script text (made here from the same view)
// from a local HTTP server of this program that changes the text for every
// fetch, and runs it with indirect eval, twice; the second is floor_ms. Its
// own part outside V8 (the fetch and Response.text) is printed with the
// non-V8 goal: what this design's delivery of the same text takes.
//
// Transport (unchanged view): the old figure, kept and labelled so: the
// second preview of the same view, whose identical script text V8 answers
// from its compilation cache, so it measures the delivery alone.
//
// Rounds alternate between the three; the figures are medians. Also: the
// simulator's peak memory against the script text, split into the add-on's
// share, as bench_addon_preview's child measures it for the same view, and
// the rest (the simulator's); and the simulated host's own picture work,
// timed apart in this process: its export of an unchanged view, first and
// again, and of a changed view, which for Archicad includes its conversion
// of the new TIFF to PNG (resuming the PNG it made of the first picture, as
// a --view-changing session's does). That is the host's work, not the
// simulator's transfer: the goals are printed with it and again without it.
// Goal lines with their ratios end the output.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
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

#include "Figures.h"
#include "NoiseView.h"
#include "QuietRun.h"
#include "hosts/SimulatedDrawing.h"
#include "acsim/Pictures.h"
#include "tavro/PageBridge.h"

namespace {

using tavro::bench::Median;
using tavro::bench::MillisecondsSince;
using tavro::bench::NoiseView;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int Rounds() { return tavro::bench::Rounds(5); }

std::string SizeText(const hostsim::DrawingSetting& setting) {
    return std::to_string(setting.width) + "x" + std::to_string(setting.height);
}

// One tavro-hostsim session; its transcript, or null when it failed.
nlohmann::json RunSimulator(const std::string& mode, const fs::path& folder, const fs::path& pageDir,
                            const hostsim::DrawingSetting& view, bool changing) {
    const fs::path transcript = folder / "transcript.json";
    fs::remove(transcript);
    fs::remove_all(folder / "drive");
    fs::create_directories(folder / "drive");
    std::vector<std::string> command = {TAVRO_HOSTSIM, mode, "--root", (folder / "drive").string(),
                                        "--page-dir", pageDir.string(), "--intercept", "--timeout", "300",
                                        "--transcript", transcript.string(), "--view-noise",
                                        "--view", SizeText(view)};
    if (changing) {
        command.push_back("--view-changing");
    } else if (mode == "archicad") {
        // The transport alone: Archicad's conversion of the unchanged view
        // is answered from its cache after the first preview.
        command.push_back("--picture-cache");
    }
    const int status = tavro::bench::RunQuietly(std::move(command));
    std::ifstream stream(transcript);
    nlohmann::json record = nlohmann::json::parse(stream, nullptr, false);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || record.is_discarded() || !record.contains("done")) {
        return nullptr;
    }
    return record;
}

// When the page began to run the fetched script whose event arrived at
// `arrivedAt` (both on the document's clock); nothing when no such run is
// in the transcript.
std::optional<double> ScriptRanAt(const nlohmann::json& record, double arrivedAt) {
    std::optional<double> found;
    for (const nlohmann::json& entry : record.value("log", nlohmann::json::array())) {
        if (entry.value("kind", std::string()) != "script" || !entry.contains("ranInPage")) continue;
        const double at = entry["ranInPage"]["at"].get<double>();
        if (at <= arrivedAt && arrivedAt <= at + entry["ranInPage"]["ms"].get<double>()) found = at;
    }
    return found;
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

// Serves one text at /script from 127.0.0.1, to any origin, changed for
// every fetch (a numbered comment before it) so that V8 evaluates each in
// full, as it does a changed view's script.
class ScriptServer {
public:
    explicit ScriptServer(const std::string& script) : script_(script) {
        server_.Get("/script", [this](const httplib::Request&, httplib::Response& response) {
            response.set_header("Access-Control-Allow-Origin", "*");
            response.set_header("Cache-Control", "no-store");
            char mark[32];
            std::snprintf(mark, sizeof mark, "/*%010u*/", ++fetches_);
            auto prefix = std::make_shared<std::string>(mark);
            response.set_content_provider(
                prefix->size() + script_.size(), "text/javascript; charset=utf-8",
                [this, prefix](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (offset < prefix->size()) {
                        sink.write(prefix->data() + offset, prefix->size() - offset);
                        return true;
                    }
                    offset -= prefix->size();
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
    std::atomic<unsigned> fetches_{0};
};

// A page with the script's address in it.
void WritePage(const fs::path& from, const fs::path& folder, const std::string& address) {
    std::ifstream source(from / "index.html");
    std::string page((std::istreambuf_iterator<char>(source)), {});
    const std::string mark = "@SCRIPT_ADDRESS@";
    page.replace(page.find(mark), mark.size(), address);
    fs::create_directories(folder);
    std::ofstream(folder / "index.html") << page;
}

// The simulated host's own work in an export of the view: the first time,
// again for the unchanged view, and for a view that changed since.
struct ExportTimes {
    double firstMs = NAN;
    double repeatedMs = NAN;
    double changedMs = NAN;
};

// Archicad's export is its save and its conversion, with the picture cache
// the benchmark's unchanged-view sessions ask for. The conversion is handed
// the TIFF the add-on read back, equal bytes elsewhere in memory, which the
// cache has to recognise. A changed view's TIFF is new to the conversion.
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

    // The changed view, as a --view-changing session exports it: its first
    // picture made (and converted), then the next one timed, with
    // Archicad's conversion resuming the first one's PNG.
    hostsim::DrawingSetting changing = view;
    changing.changing = true;
    const std::shared_ptr<simhost::ViewPicture> changingPicture = hostsim::SessionView(changing);
    acsim::ResumingConversion resuming;
    bytes = changingPicture->Encoded(format);
    if (!bytes) return times;
    if (archicad) benchmark::DoNotOptimize(resuming.Convert(bytes->data(), bytes->size()).png);
    start = Clock::now();
    bytes = changingPicture->Encoded(format);
    if (archicad && bytes) {
        const acsim::ResumingConversion::Converted converted = resuming.Convert(bytes->data(), bytes->size());
        if (!converted.resumedAtRow) std::fprintf(stderr, "the changed view's conversion was not resumed\n");
        benchmark::DoNotOptimize(converted.png);
    }
    benchmark::DoNotOptimize(bytes);
    times.changedMs = MillisecondsSince(start);
    return times;
}

// The add-on's share of the peak for this view, as bench_addon_preview's
// child measures it (its peak during a cold call minus what it held before);
// nothing when that benchmark is not built or its child fails.
std::optional<double> MeasuredAddonMB(const std::string& mode, int megabytes) {
#ifdef TAVRO_ADDON_BENCH
    const nlohmann::json figures = tavro::bench::JsonOfCommand(std::string("'") + TAVRO_ADDON_BENCH + "' --child " +
                                                               mode + " " + std::to_string(megabytes));
    if (!figures.is_object() || !figures.contains("addonPeakKiB")) return std::nullopt;
    return figures["addonPeakKiB"].get<double>() / 1024.0;
#else
    (void)mode;
    (void)megabytes;
    return std::nullopt;
#endif
}

// The PNG the page gets for that view: what the host's export (Vectorworks)
// or its conversion of the exported TIFF (Archicad) makes of it.
std::vector<unsigned char> PreviewPng(const std::string& mode, const hostsim::DrawingSetting& view) {
    const std::shared_ptr<simhost::ViewPicture> picture = hostsim::SessionView(view);
    if (mode == "vectorworks") {
        auto png = picture->Encoded(simhost::PictureFormat::kPng);
        return png ? std::vector<unsigned char>(png->begin(), png->end()) : std::vector<unsigned char>();
    }
    auto tiff = picture->Encoded(simhost::PictureFormat::kTiff);
    auto png = tiff ? acsim::PngOfTiff(tiff->data(), tiff->size()) : nullptr;
    return png ? std::vector<unsigned char>(png->begin(), png->end()) : std::vector<unsigned char>();
}

struct Figures {
    double pngMB = 0, scriptMB = 0;
    double firstMs = 0, e2eMs = 0, floorMs = 0, transportMs = 0;
    double v8Ms = 0, evalMs = 0, probeEvalMs = 0, fromMs = 0, floorEvalMs = 0;
    std::vector<double> e2eRounds, floorRounds;
    double peakMB = 0, addonMB = 0;
    bool addonMeasured = false;  // else the add-on's computed minimum
    ExportTimes exports;
    // e2e minus the V8 part of the same preview, per round.
    double restMs = 0;
    double RestPerMiB() const { return restMs / scriptMB; }
    // The floor's own part outside V8: its fetch and Response.text.
    double floorRestMs = 0;
    double FloorRestPerMiB() const { return floorRestMs / scriptMB; }
    // Without the simulated host's own work on the changed view.
    double TransferPerMiB() const { return (restMs - exports.changedMs) / scriptMB; }
};
std::map<std::string, std::map<int, Figures>> summary;

void PreviewAgainstFloor(benchmark::State& state, const std::string& mode) {
    const int megabytes = static_cast<int>(state.range(0));
    const hostsim::DrawingSetting view = NoiseView(megabytes);
    const fs::path folder = fs::temp_directory_path() / ("tavro-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(folder);
    std::vector<double> first, repeated, floor, transport, eval, probeEval, from, floorEval, rest, floorRest;
    double peakKiB = 0;
    const std::vector<unsigned char> png = PreviewPng(mode, view);
    const std::string script = mode == "vectorworks" ? tavro::MakeVectorworksImageEventScript(png)
                                                     : tavro::MakeArchicadImageEventScript(png);
    ScriptServer server(script);
    WritePage(TAVRO_FLOOR_PAGE, folder / "floor-page", server.Address());
    WritePage(TAVRO_PREVIEW_PAGE, folder / "preview-page", server.Address());
    bool checked = false;
    for (auto _ : state) {
        nlohmann::json record = RunSimulator(mode, folder, folder / "preview-page", view, true);
        if (record.is_null() || !record["done"]["evaluation"].contains("evalMs")) {
            state.SkipWithError("the changed-view run failed");
            break;
        }
        const nlohmann::json& done = record["done"];
        if (!checked) {
            // The floor's text must be the size of the one the plug-in sent
            // (Archicad encodes each changed TIFF's last rows anew: a few bytes may differ).
            const auto onDrive = PreviewOnDrive(folder / "drive");
            const auto near = [&](std::size_t size) {
                return (size > png.size() ? size - png.size() : png.size() - size) <= png.size() / 1000 + 64;
            };
            if (!onDrive || !near(onDrive->size()) || done["repeated"]["bytes"].get<std::size_t>() != onDrive->size()) {
                state.SkipWithError("the preview on the drive is not the size of the floor's");
                break;
            }
            if (*onDrive == png) {
                state.SkipWithError("the second preview showed the first view: the view did not change");
                break;
            }
            checked = true;
        }
        first.push_back(done["first"]["ms"].get<double>());
        repeated.push_back(done["repeated"]["ms"].get<double>());
        from.push_back(done["repeated"]["fromMs"].get<double>());
        probeEval.push_back(done["evaluation"]["evalMs"].get<double>());
        const double arrivedAt = done["repeated"]["arrivedAt"].get<double>();
        const std::optional<double> ranAt = ScriptRanAt(record, arrivedAt);
        if (!ranAt) {
            state.SkipWithError("the transcript has no run of the second preview's script");
            break;
        }
        eval.push_back(arrivedAt - *ranAt);
        rest.push_back(repeated.back() - eval.back() - from.back());
        peakKiB = std::max(peakKiB, record["peakMemoryKiB"].get<double>());

        nlohmann::json floorRecord = RunSimulator(mode, folder, folder / "floor-page", view, false);
        if (floorRecord.is_null() || !floorRecord["done"]["ok"].get<bool>()) {
            state.SkipWithError("the floor run failed");
            break;
        }
        const nlohmann::json& floorDone = floorRecord["done"]["repeated"];
        floor.push_back(floorDone["ms"].get<double>());
        floorEval.push_back(floorDone["evalMs"].get<double>());
        floorRest.push_back(floor.back() - floorEval.back() - floorDone["fromMs"].get<double>());

        nlohmann::json unchanged = RunSimulator(mode, folder, TAVRO_PREVIEW_PAGE, view, false);
        if (unchanged.is_null()) {
            state.SkipWithError("the unchanged-view run failed");
            break;
        }
        transport.push_back(unchanged["done"]["repeated"]["ms"].get<double>());
        state.SetIterationTime(repeated.back() / 1000.0);
    }
    std::error_code ignored;
    if (transport.empty()) {
        fs::remove_all(folder, ignored);
        return;
    }
    fs::remove_all(folder, ignored);

    Figures figures;
    figures.pngMB = png.size() / 1048576.0;
    figures.scriptMB = script.size() / 1048576.0;
    figures.firstMs = Median(first);
    figures.e2eMs = Median(repeated);
    figures.floorMs = Median(floor);
    figures.transportMs = Median(transport);
    figures.evalMs = Median(eval);
    figures.probeEvalMs = Median(probeEval);
    figures.fromMs = Median(from);
    figures.floorEvalMs = Median(floorEval);
    figures.v8Ms = figures.evalMs + figures.fromMs;
    figures.restMs = Median(rest);
    figures.floorRestMs = Median(floorRest);
    figures.e2eRounds = repeated;
    figures.floorRounds = floor;
    figures.peakMB = peakKiB / 1024.0;
    if (std::optional<double> measured = MeasuredAddonMB(mode, megabytes)) {
        figures.addonMB = *measured;
        figures.addonMeasured = true;
    } else {
        // The add-on's own minimum while it sends: its host string (UTF-16,
        // two bytes a character) and the image it read.
        figures.addonMB = (2.0 * script.size() + png.size()) / 1048576.0;
    }
    figures.exports = TimeExports(mode, view);
    summary[mode][megabytes] = figures;

    state.counters["png_MB"] = figures.pngMB;
    state.counters["first_ms"] = figures.firstMs;
    state.counters["e2e_ms"] = figures.e2eMs;
    state.counters["floor_ms"] = figures.floorMs;
    state.counters["e2e_per_floor"] = figures.e2eMs / figures.floorMs;
    state.counters["v8_ms"] = figures.v8Ms;
    state.counters["rest_ms_per_MiB"] = figures.RestPerMiB();
    state.counters["transport_unchanged_ms"] = figures.transportMs;
    state.counters["peak_RSS_MB"] = figures.peakMB;
    state.counters["peak_per_script"] = figures.peakMB / figures.scriptMB;
    state.counters["export_first_ms"] = figures.exports.firstMs;
    state.counters["export_repeated_ms"] = figures.exports.repeatedMs;
    state.counters["export_changed_ms"] = figures.exports.changedMs;
    state.counters["transfer_ms_per_MiB"] = figures.TransferPerMiB();
}

void Goal(const char* what, double ratio, double limit, const char* unit = "x") {
    std::printf("  goal %-58s %7.2f%s <= %.2f%s  %s\n", what, ratio, unit, limit, unit,
                std::isnan(ratio) ? "not measured" : ratio <= limit ? "met" : "not met");
}

void PrintSummary() {
    for (const auto& [mode, sizes] : summary) {
        std::cout << "\n" << mode << " (changed view): PNG MB | script MiB | first ms | e2e ms | floor ms | e2e/floor"
                  << " | V8 ms (eval + from) | rest ms/MiB | transport (unchanged view) ms\n";
        for (const auto& [megabytes, f] : sizes) {
            std::printf("  %6.1f | %6.1f | %7.0f | %6.0f | %6.0f | %5.2f | %6.0f (%.0f + %.0f) | %5.2f | %6.0f\n", f.pngMB,
                        f.scriptMB, f.firstMs, f.e2eMs, f.floorMs, f.e2eMs / f.floorMs, f.v8Ms, f.evalMs, f.fromMs,
                        f.RestPerMiB(), f.transportMs);
            std::printf("         floor's own eval %.0f ms, a fresh eval of this size in the session %.0f ms;"
                        " host's export first/repeated/changed %.0f/%.1f/%.0f ms;"
                        " rest without the changed export %.2f ms/MiB; the floor's own rest (fetch and text) %.2f ms/MiB\n",
                        f.floorEvalMs, f.probeEvalMs, f.exports.firstMs, f.exports.repeatedMs, f.exports.changedMs,
                        f.TransferPerMiB(), f.FloorRestPerMiB());
            std::printf("         peak RSS %.0f MB = %.2fx the script (add-on's share %.2fx, %s; simulator's %.2fx)\n",
                        f.peakMB, f.peakMB / f.scriptMB, f.addonMB / f.scriptMB,
                        f.addonMeasured ? "measured" : "computed minimum", (f.peakMB - f.addonMB) / f.scriptMB);
            // The rounds themselves, in their order: how much the machine moved.
            std::printf("         rounds e2e / floor ms:");
            for (std::size_t i = 0; i < f.e2eRounds.size() && i < f.floorRounds.size(); ++i)
                std::printf(" %.0f/%.0f", f.e2eRounds[i], f.floorRounds[i]);
            std::printf("\n");
        }
    }
    std::printf("\nGoals (ratios of this run):\n");
    for (const auto& [mode, sizes] : summary) {
        auto at = [&](int mb) -> const Figures* {
            auto found = sizes.find(mb);
            return found == sizes.end() ? nullptr : &found->second;
        };
        char what[128];
        for (int mb : {10, 30}) {
            const Figures* f = at(mb);
            std::snprintf(what, sizeof what, "%s %d MB: changed-view e2e / floor", mode.c_str(), mb);
            Goal(what, f ? f->e2eMs / f->floorMs : NAN, 1.10);
            std::snprintf(what, sizeof what, "%s %d MB: the same, the host's changed export apart", mode.c_str(), mb);
            Goal(what, f ? (f->e2eMs - f->exports.changedMs) / f->floorMs : NAN, 1.10);
        }
        for (const auto& [mb, f] : sizes) {
            std::snprintf(what, sizeof what, "%s %d MB: non-V8 part per MiB of script", mode.c_str(), mb);
            Goal(what, f.RestPerMiB(), 3.0, " ms");
            std::snprintf(what, sizeof what, "%s %d MB: the same, the host's changed export apart", mode.c_str(), mb);
            Goal(what, f.TransferPerMiB(), 3.0, " ms");
            // What the floor's own delivery (an HTTP fetch and Response.text)
            // takes outside V8, for the same text: where the design stands.
            std::printf("       (the floor's own part outside V8: %.2f ms/MiB)\n", f.FloorRestPerMiB());
        }
        for (const auto& [mb, limit] : {std::pair{30, 2.6}, std::pair{60, 2.8}}) {
            const Figures* f = at(mb);
            std::snprintf(what, sizeof what, "%s %d MB: peak / script text", mode.c_str(), mb);
            Goal(what, f ? f->peakMB / f->scriptMB : NAN, limit);
            std::snprintf(what, sizeof what, "%s %d MB: simulator's share (peak - add-on's%s) / script", mode.c_str(), mb,
                          f && !f->addonMeasured ? ", computed" : "");
            Goal(what, f ? (f->peakMB - f->addonMB) / f->scriptMB : NAN, 0.35);
        }
    }
}

}  // namespace

BENCHMARK_CAPTURE(PreviewAgainstFloor, vectorworks, std::string("vectorworks"))
    ->Arg(1)->Arg(10)->Arg(30)->Arg(60)->UseManualTime()->Iterations(Rounds())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PreviewAgainstFloor, archicad, std::string("archicad"))
    ->Arg(1)->Arg(10)->Arg(30)->Arg(60)->UseManualTime()->Iterations(Rounds())->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
