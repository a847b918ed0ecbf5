// A whole tavro-hostsim session of a page that ends at `load`, against its
// floor: the same Chromium (the flags the simulator gives it, headless, the
// DevTools pipe) started here, loading the same page from a local file and
// ended the way the simulator ends it. What the session adds beyond the browser's own start, load and end
// is the plug-in, the page's bridge and the session's teardown; time spent
// waiting on anything once the page is done shows as a ratio well above one.
//
// Rounds alternate between the two, for both hosts; the figures are medians
// of wall time, and the summary prints session / floor.
// TAVRO_BENCH_HOSTSIM=PATH runs another build's simulator (the floor stays
// this build's), for a before/after comparison.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Figures.h"
#include "QuietRun.h"
#include "browser/ChromiumProcess.h"
#include "session/Session.h"

namespace {

using tavro::bench::Median;
using tavro::bench::MillisecondsSince;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 9;
constexpr const char* kPage =
    "<!doctype html><title>done at load</title>\n"
    "<script>addEventListener('load', () => console.log('hostsim:done {\"ok\":true}'));</script>\n";

// One session as a developer runs it; its wall time, or NaN when it failed.
double RunSession(const std::string& mode, const fs::path& page) {
    const char* other = std::getenv("TAVRO_BENCH_HOSTSIM");
    std::vector<std::string> command = {other != nullptr && *other != '\0' ? other : TAVRO_HOSTSIM, mode, "--page-dir", page.string(), "--intercept",
                                        "--timeout", "60"};
    const Clock::time_point start = Clock::now();
    const int status = tavro::bench::RunQuietly(std::move(command));
    const double ms = MillisecondsSince(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : NAN;
}

// The floor: the browser alone over its pipe. Throws when it fails.
class Floor {
public:
    explicit Floor(const fs::path& page) : address_("file://" + fs::absolute(page / "index.html").string()) {}

    double Run() {
        const Clock::time_point start = Clock::now();
        {
            hostsim::ChromiumOptions options;
            options.extraArguments.push_back("--host-resolver-rules=" +
                                             hostsim::HostResolverRules(hostsim::SessionOptions()));
            hostsim::ChromiumProcess browser(options);
            process_ = &browser;
            next_ = 0;
            const std::string target = Call("Target.createTarget", {{"url", "about:blank"}})["targetId"];
            const std::string session =
                Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"];
            Call("Page.enable", nlohmann::json::object(), session);
            Send("Page.navigate", {{"url", address_}}, session);
            Await([&](const nlohmann::json& message) {
                return message.value("method", "") == "Page.loadEventFired" && message.value("sessionId", "") == session;
            });
            process_ = nullptr;
        }  // ended as the simulator ends it, its profile removed
        return MillisecondsSince(start);
    }

private:
    long Send(const std::string& method, const nlohmann::json& params, const std::string& session = {}) {
        nlohmann::json command = {{"id", ++next_}, {"method", method}, {"params", params}};
        if (!session.empty()) command["sessionId"] = session;
        if (!process_->Send(command.dump())) throw std::runtime_error("Chromium is gone before " + method);
        return next_;
    }
    template <typename Predicate>
    nlohmann::json Await(Predicate predicate) {
        for (;;) {
            std::optional<std::string> text = process_->Receive();
            if (!text) throw std::runtime_error("Chromium ended");
            nlohmann::json message = nlohmann::json::parse(*text, nullptr, false);
            if (message.is_object() && predicate(message)) return message;
        }
    }
    nlohmann::json Call(const std::string& method, const nlohmann::json& params, const std::string& session = {}) {
        const long id = Send(method, params, session);
        nlohmann::json answer = Await([&](const nlohmann::json& message) { return message.value("id", 0L) == id; });
        if (!answer.contains("result")) throw std::runtime_error(method + " failed: " + answer.dump());
        return answer["result"];
    }

    std::string address_;
    hostsim::ChromiumProcess* process_ = nullptr;
    long next_ = 0;
};

struct Figures {
    std::vector<double> session, floor;
};
std::map<std::string, Figures> summary;

void SessionAgainstFloor(benchmark::State& state, const std::string& mode) {
    const fs::path folder = fs::temp_directory_path() / ("tavro-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(folder / "page");
    std::ofstream(folder / "page" / "index.html") << kPage;
    Floor floor(folder / "page");
    Figures figures;
    for (auto _ : state) {
        try {
            figures.floor.push_back(floor.Run());
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
        const double session = RunSession(mode, folder / "page");
        if (std::isnan(session)) {
            state.SkipWithError("the session failed");
            break;
        }
        figures.session.push_back(session);
        state.SetIterationTime(session / 1000.0);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (figures.session.empty()) return;
    state.counters["session_ms"] = Median(figures.session);
    state.counters["floor_ms"] = Median(figures.floor);
    state.counters["session_per_floor"] = Median(figures.session) / Median(figures.floor);
    summary[mode] = figures;
}

void PrintSummary() {
    std::cout << "\nhost: session ms | floor ms | session/floor (medians; a session that ends at load)\n";
    for (const auto& [mode, f] : summary) {
        std::printf("  %-11s %8.0f | %8.0f | %5.2f\n", mode.c_str(), Median(f.session), Median(f.floor),
                    Median(f.session) / Median(f.floor));
        // The rounds in their order: how much the machine moved.
        std::printf("    rounds session / floor ms:");
        for (std::size_t i = 0; i < f.session.size() && i < f.floor.size(); ++i)
            std::printf(" %.0f/%.0f", f.session[i], f.floor[i]);
        std::printf("\n");
    }
}

}  // namespace

BENCHMARK_CAPTURE(SessionAgainstFloor, vectorworks, std::string("vectorworks"))
    ->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SessionAgainstFloor, archicad, std::string("archicad"))
    ->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
