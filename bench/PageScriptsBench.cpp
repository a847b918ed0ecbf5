// Cost of the texts that carry images: the preview event scripts of both
// hosts, and decoding a rendering's base64 text. Sizes are those of real
// previews and renderings (1 to 30 MB).

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "tavro/PageBridge.h"
#include "tavro/RenderingStore.h"

namespace {

std::vector<unsigned char> RandomBytes(std::size_t size) {
    std::mt19937 random(42);
    std::vector<unsigned char> bytes(size);
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
    return bytes;
}

std::string Base64Of(std::size_t size) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(7);
    std::string text(size / 3 * 4, 'A');
    for (auto& c : text) c = alphabet[random() % 64];
    return text;
}

void BM_VectorworksImageEvent(benchmark::State& state) {
    const auto image = RandomBytes(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) benchmark::DoNotOptimize(tavro::MakeVectorworksImageEventScript(image));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

void BM_ArchicadImageEvent(benchmark::State& state) {
    const auto image = RandomBytes(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) benchmark::DoNotOptimize(tavro::MakeArchicadImageEventScript(image));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

// The same event through a JSON value per byte, for comparison.
void BM_VectorworksImageEventThroughJsonValues(benchmark::State& state) {
    const auto image = RandomBytes(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        const nlohmann::json event = {{"action", "BaseImageChanged"}, {"payload", {{"image", image}}}};
        benchmark::DoNotOptimize(tavro::MakeEventScript(tavro::SerializeCompact(event)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

void BM_DecodeBase64(benchmark::State& state) {
    const auto text = Base64Of(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) benchmark::DoNotOptimize(tavro::DecodeBase64(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_VectorworksImageEvent)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchicadImageEvent)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorworksImageEventThroughJsonValues)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBase64)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
