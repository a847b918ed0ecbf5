// The add-on's own preview call without a browser: getPreviewImage through
// the real plug-in on each simulated host (the host's view encoded before,
// its hand-over taking the UTF-16 text as it is), at about 1, 10, 30 and
// 60 MB of PNG, against baselines measured in the same rounds of the same
// process: one memcpy of the host string's bytes, and the call's file
// traffic through plain stdio (Vectorworks: the PNG written and read;
// Archicad: the TIFF written and read, the PNG written and read back).
//
// Each size runs in child processes of its own (TAVRO_BENCH_ROUNDS, 3 by
// default). A child keeps freed memory in its heap (no mmap blocks, no
// trimming), so a repeated call reuses pages it touched: warm. Cold is the
// first measured call of the child after malloc_trim(0) has given every
// free page back: its host string lands on memory the process must fault in,
// and so does each cold baseline (a fresh buffer after the same trim).
//
// The host-string step is timed alone: the plug-in's own core writer from
// the image bytes into the stand-in host string (TXString, GS::UniString),
// the part of the call between reading the file and the hand-over.
// Memory: the child's peak RSS during the cold call minus its RSS before it
// (peak reset through /proc/self/clear_refs): the add-on's measured share.
//   build/linux/bench/bench_addon_preview

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Figures.h"
#include "QuietRun.h"
#include "addon/AddonHosts.h"

namespace {

using tavro::bench::Median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int Rounds() { return tavro::bench::Rounds(3); }
constexpr int kWarmCalls = 3;

template <class F>
double Ms(F&& step) {
    const auto start = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0) return std::atof(line.c_str() + length + 1);
    return NAN;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The pages a buffer spans, written once so that they are resident.
std::vector<char>* Touched(std::vector<char>* buffer) {
    for (std::size_t i = 0; i < buffer->size(); i += 4096) (*buffer)[i] = static_cast<char>(i);
    return buffer;
}

bool WriteFile(const fs::path& path, const char* bytes, std::size_t size) {
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

bool ReadFile(const fs::path& path, char* into, std::size_t size) {
    FILE* file = std::fopen(path.string().c_str(), "rb");
    if (!file) return false;
    const bool ok = std::fread(into, 1, size, file) == size;
    std::fclose(file);
    return ok;
}

// The call's file traffic through stdio, into `reads` (fresh buffers when
// null): the export's file written and read, then, for Archicad, the PNG
// written over it and read back.
bool StdioTraffic(const fs::path& file, const std::vector<char>& exported, const std::vector<char>& png, bool tiff,
                  std::vector<char>* readExport, std::vector<char>* readPng) {
    std::vector<char> freshExport, freshPng;
    if (!readExport) {
        freshExport.resize(exported.size());
        readExport = &freshExport;
    }
    bool ok = WriteFile(file, exported.data(), exported.size()) && ReadFile(file, readExport->data(), exported.size());
    if (tiff) {
        if (!readPng) {
            freshPng.resize(png.size());
            readPng = &freshPng;
        }
        ok = ok && WriteFile(file, png.data(), png.size()) && ReadFile(file, readPng->data(), png.size());
    }
    return ok;
}

// One child: prints a JSON line of its figures, or {"error": ...}.
int RunChild(const std::string& mode, int megabytes) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    const fs::path root = fs::temp_directory_path() / ("tavro-addon-bench-" + std::to_string(getpid()));
    fs::create_directories(root);
    nlohmann::json out;
    {
        auto host = mode == "archicad" ? addonbench::MakeArchicad(root, megabytes)
                                       : addonbench::MakeVectorworks(root, megabytes);
        const addonbench::CallOutcome first = host->Call();  // the host converts its view once here
        const std::vector<unsigned char> pngBytes = host->PreviewPng();
        if (!first.imageSent || pngBytes.empty()) {
            std::printf("{\"error\":\"the first call sent no image\"}\n");
            fs::remove_all(root);
            return 1;
        }
        const std::size_t hostBytes = first.hostStringBytes;
        std::vector<char> source(hostBytes, 'x');
        std::vector<char> exported(host->ExportBytes(), 'e');
        std::vector<char> png(pngBytes.begin(), pngBytes.end());
        const fs::path trafficFile = root / "stdio-traffic";
        bool ok = true;

        // Cold: every free page given back before each step.
        malloc_trim(0);
        const double memcpyCold = Ms([&] {
            std::vector<char> fresh(hostBytes);  // value-initialised: faults, like the host string's fill
            std::memcpy(fresh.data(), source.data(), hostBytes);
        });
        malloc_trim(0);
        const double stdioCold = Ms([&] { ok = StdioTraffic(trafficFile, exported, png, host->WritesTiff(), nullptr, nullptr) && ok; });
        malloc_trim(0);
        ResetPeak();
        const double rssBefore = StatusKiB("VmRSS:");
        addonbench::CallOutcome cold;
        const double callCold = Ms([&] { cold = host->Call(); });
        const double peak = StatusKiB("VmHWM:");
        ok = ok && cold.imageSent && cold.hostStringBytes == hostBytes;
        malloc_trim(0);
        const double stringCold = Ms([&] { ok = host->BuildHostString(pngBytes) == hostBytes && ok; });

        // Warm: the same steps on memory the process has touched.
        std::vector<char> target(hostBytes), readExport(exported.size()), readPng(png.size());
        Touched(&target);
        Touched(&readExport);
        Touched(&readPng);
        std::vector<double> memcpyWarm, stdioWarm, callWarm, stringWarm;
        for (int round = 0; round < kWarmCalls; ++round) {
            memcpyWarm.push_back(Ms([&] { std::memcpy(target.data(), source.data(), hostBytes); }));
            stdioWarm.push_back(
                Ms([&] { ok = StdioTraffic(trafficFile, exported, png, host->WritesTiff(), &readExport, &readPng) && ok; }));
            addonbench::CallOutcome warm;
            callWarm.push_back(Ms([&] { warm = host->Call(); }));
            ok = ok && warm.imageSent && warm.hostStringBytes == hostBytes;
            stringWarm.push_back(Ms([&] { ok = host->BuildHostString(pngBytes) == hostBytes && ok; }));
        }
        if (!ok) {
            std::printf("{\"error\":\"a call or a baseline failed\"}\n");
            fs::remove_all(root);
            return 1;
        }
        out = {{"pngBytes", pngBytes.size()},     {"exportBytes", exported.size()},
               {"hostBytes", hostBytes},          {"memcpyCold", memcpyCold},
               {"stdioCold", stdioCold},          {"callCold", callCold},
               {"stringCold", stringCold},        {"memcpyWarm", Median(memcpyWarm)},
               {"stdioWarm", Median(stdioWarm)},  {"callWarm", Median(callWarm)},
               {"stringWarm", Median(stringWarm)}, {"addonPeakKiB", peak - rssBefore}};
    }
    fs::remove_all(root);
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

nlohmann::json RunInChild(const std::string& self, const std::string& mode, int megabytes) {
    return tavro::bench::JsonOfCommand("'" + self + "' --child " + mode + " " + std::to_string(megabytes));
}

void Goal(const char* what, double ratio, double limit) {
    std::printf("  goal %-62s %6.2fx <= %.2fx  %s\n", what, ratio, limit,
                std::isnan(ratio) ? "not measured" : ratio <= limit ? "met" : "not met");
}

struct Figures {
    double pngMB = 0, scriptMiB = 0;
    std::map<std::string, double> ms;  // medians over the children
    double addonMiB = 0;
    double Ratio(const char* call, const char* memcpy, const char* stdio = nullptr) const {
        return ms.at(call) / (ms.at(memcpy) + (stdio ? ms.at(stdio) : 0.0));
    }
};

int RunParent(const std::string& self) {
    std::map<std::string, std::map<int, Figures>> summary;
    for (const std::string mode : {"vectorworks", "archicad"}) {
        for (int megabytes : {1, 10, 30, 60}) {
            std::vector<nlohmann::json> children;
            for (int round = 0; round < Rounds(); ++round) {
                nlohmann::json figures = RunInChild(self, mode, megabytes);
                if (figures.is_null()) {
                    std::printf("%s %d MB: a child failed\n", mode.c_str(), megabytes);
                    return 1;
                }
                children.push_back(figures);
            }
            Figures f;
            f.pngMB = children[0]["pngBytes"].get<double>() / 1048576.0;
            // The script text: one unit a character, the host string two bytes a unit.
            f.scriptMiB = children[0]["hostBytes"].get<double>() / 2.0 / 1048576.0;
            for (const char* key : {"memcpyCold", "stdioCold", "callCold", "stringCold", "memcpyWarm", "stdioWarm",
                                    "callWarm", "stringWarm", "addonPeakKiB"}) {
                std::vector<double> values;
                for (const auto& child : children) values.push_back(child[key].get<double>());
                f.ms[key] = Median(values);
            }
            f.addonMiB = f.ms["addonPeakKiB"] / 1024.0;
            summary[mode][megabytes] = f;
            std::fflush(stdout);
        }
    }

    for (const auto& [mode, sizes] : summary) {
        std::printf("\n%s, add-on alone: PNG MB | script MiB | warm ms: call / memcpy + stdio / host string"
                    " | cold ms: call / memcpy + stdio / host string | add-on peak MiB (x script; computed)\n",
                    mode.c_str());
        for (const auto& [mb, f] : sizes) {
            const auto& m = f.ms;
            std::printf("  %5.1f | %6.1f | %7.1f / %6.1f + %6.1f / %6.1f | %7.1f / %6.1f + %6.1f / %6.1f | %6.0f (%.2fx; %.2fx)\n",
                        f.pngMB, f.scriptMiB, m.at("callWarm"), m.at("memcpyWarm"), m.at("stdioWarm"),
                        m.at("stringWarm"), m.at("callCold"), m.at("memcpyCold"), m.at("stdioCold"),
                        m.at("stringCold"), f.addonMiB, f.addonMiB / f.scriptMiB,
                        (2.0 * f.scriptMiB + f.pngMB) / f.scriptMiB);
        }
    }
    std::printf("\nGoals (ratios of this run):\n");
    char what[128];
    for (const auto& [mode, sizes] : summary) {
        for (const auto& [mb, f] : sizes) {
            for (const char* temperature : {"warm", "cold"}) {
                const bool warm = std::strcmp(temperature, "warm") == 0;
                std::snprintf(what, sizeof what, "%s %d MB %s: add-on's call / (memcpy + stdio)", mode.c_str(), mb,
                              temperature);
                Goal(what, warm ? f.Ratio("callWarm", "memcpyWarm", "stdioWarm") : f.Ratio("callCold", "memcpyCold", "stdioCold"),
                     2.0);
                std::snprintf(what, sizeof what, "%s %d MB %s: host-string step / memcpy", mode.c_str(), mb,
                              temperature);
                Goal(what, warm ? f.Ratio("stringWarm", "memcpyWarm") : f.Ratio("stringCold", "memcpyCold"), 2.5);
            }
        }
    }
    // For the preview benchmark's split: its peak minus this share is the simulator's.
    std::printf("\nAdd-on's measured share of the peak, per MiB of script text (replaces the computed minimum):\n");
    for (const auto& [mode, sizes] : summary)
        for (const auto& [mb, f] : sizes)
            std::printf("  %s %d MB: %.2fx the script\n", mode.c_str(), mb, f.addonMiB / f.scriptMiB);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--child") return RunChild(argv[2], std::atoi(argv[3]));
    return RunParent(fs::read_symlink("/proc/self/exe").string());
}
