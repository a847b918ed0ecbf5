// A direct save through the real TavroPalette in the simulated Vectorworks,
// against the image writer alone on the same text in the same run: the ratio
// is what reading the page's arguments and finding the folder add on top of
// decoding and writing. For comparison, the share that serialising the whole
// argument (the way its UTF-8 used to be checked) would add.

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "tavro/PageBridge.h"
#include "tavro/RenderingStore.h"
#include "vwsim/SimulatedVectorworks.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Base64Of(std::size_t size) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(7);
    std::string text(size / 4 * 4, 'A');
    for (auto& c : text) c = alphabet[random() % 64];
    return text;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_VectorworksDirectSave(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("tavro-vw-bench-" + std::to_string(std::random_device()()));
    const fs::path folder = root / "drive" / "Renderings";
    fs::create_directories(folder);
    fs::create_directories(root / "base");
    {
        vwsim::SimulatedVectorworks host(TAVRO_PLUGIN_PATH, simhost::SimulatedDrive(root / "drive"), root / "base");
        host.RunMenuCommand();
        host.PageLoaded();
        host.ClearRecords();
        const std::vector<nlohmann::json> arguments = {
            nlohmann::json(Base64Of(static_cast<std::size_t>(state.range(0)) << 20)), nlohmann::json("C:/Renderings"),
            nlohmann::json("bench")};
        const std::string& text = arguments[0].get_ref<const std::string&>();
        double handler = 0, writer = 0, serialise = 0;
        for (auto _ : state) {
            auto start = Clock::now();
            tavro::WriteImageFile(text, (folder / "baseline.jpeg").string());
            writer += Seconds(Clock::now() - start);

            start = Clock::now();
            benchmark::DoNotOptimize(tavro::SerializeCompact(arguments[0]));
            serialise += Seconds(Clock::now() - start);

            start = Clock::now();
            host.CallFunction("tavroIntegrator.saveRenderedImage", arguments);
            const double took = Seconds(Clock::now() - start);
            handler += took;
            state.SetIterationTime(took);
            if (!host.GetRecords().scripts.empty()) state.SkipWithError("the save reported an error");
        }
        state.counters["save_per_write"] = handler / writer;
        state.counters["old_check_share"] = serialise / (handler + serialise);
    }
    fs::remove_all(root);
}

}  // namespace

BENCHMARK(BM_VectorworksDirectSave)->Arg(16)->Arg(64)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
