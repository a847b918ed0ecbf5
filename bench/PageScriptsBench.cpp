// Cost of the texts that carry images: the preview event scripts of both
// hosts, and decoding a rendering's base64 text. Sizes are those of real
// previews and renderings (1 to 60 MB).
//
// BM_ImageEventAgainstTableWriter compares each form's writer with the
// plainest fast writer of the same bytes, measured in the same run: a
// 256-entry table of digit texts copied into a buffer sized before writing,
// a separator after each but the last.
// Rounds alternate between the two and the medians are compared
// (project_per_table); peak_per_output is the most memory the project's
// writer holds at once against the length of the text it returns.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "tavro/PageBridge.h"
#include "tavro/RenderingStore.h"

// --- Memory held by the program -----------------------------------------------
// Every allocation is counted, so that a writer's peak can be read off.

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    const std::size_t live = liveBytes += malloc_usable_size(block);
    std::size_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return block;
}

void Free(void* block) noexcept {
    if (block == nullptr) return;
    liveBytes -= malloc_usable_size(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }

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

// --- The baseline: a table writer ---------------------------------------------

struct Form;
using Writer = std::string (*)(const Form&, const std::vector<unsigned char>&);

struct Form {
    const char* head;
    const char* separator;
    const char* tail;
    std::string (*write)(const std::vector<unsigned char>&);
    Writer table;
};

// Digit texts padded to four bytes, so that each is copied whole and the
// length says how far the text moves on.
struct Digits {
    char text[4];
    std::size_t length;
};

// The separator's length is known when compiled, so its copy is one store.
template <std::size_t SeparatorSize>
std::string TableWriter(const Form& form, const std::vector<unsigned char>& image) {
    static const std::vector<Digits> table = [] {
        std::vector<Digits> digits(256);
        for (int value = 0; value < 256; ++value) {
            const std::string text = std::to_string(value);
            text.copy(digits[value].text, text.size());
            digits[value].length = text.size();
        }
        return digits;
    }();
    const std::size_t head = std::strlen(form.head), tail = std::strlen(form.tail);
    std::string out(head + image.size() * (3 + SeparatorSize) + sizeof(Digits::text) + tail, '\0');
    char* at = &out[0];
    std::memcpy(at, form.head, head);
    at += head;
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (i != 0) {
            std::memcpy(at, form.separator, SeparatorSize);
            at += SeparatorSize;
        }
        const Digits& digits = table[image[i]];
        std::memcpy(at, digits.text, sizeof digits.text);
        at += digits.length;
    }
    std::memcpy(at, form.tail, tail);
    out.resize(static_cast<std::size_t>(at + tail - out.data()));
    return out;
}

const Form kVectorworks = {R"(window.dispatchWebViewEvent({"action":"BaseImageChanged","payload":{"image":[)", ",",
                           "]}});", tavro::MakeVectorworksImageEventScript, TableWriter<1>};
const Form kArchicad = {"window.dispatchWebViewEvent({'action': 'BaseImageChanged', 'payload': {'image': [", ", ",
                        "] } });", tavro::MakeArchicadImageEventScript, TableWriter<2>};

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_ImageEventAgainstTableWriter(benchmark::State& state, const Form& form) {
    const auto image = RandomBytes(static_cast<std::size_t>(state.range(0)) << 20);
    if (form.write(image) != form.table(form, image)) {
        state.SkipWithError("the writers give different texts");
        return;
    }
    std::vector<double> project, table;
    double peakPerOutput = 0;
    const auto timeTable = [&] {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(form.table(form, image));
        table.push_back(Seconds(std::chrono::steady_clock::now() - start));
    };
    bool tableFirst = true;
    for (auto _ : state) {
        // Alternating which goes first, so that neither always finds the
        // memory the other has just given back.
        if (tableFirst) timeTable();
        const std::size_t before = liveBytes;
        peakBytes = before;
        const auto start = std::chrono::steady_clock::now();
        const std::string script = form.write(image);
        const double took = Seconds(std::chrono::steady_clock::now() - start);
        benchmark::DoNotOptimize(script.data());
        project.push_back(took);
        peakPerOutput = std::max(peakPerOutput, static_cast<double>(peakBytes - before) / script.size());
        state.SetIterationTime(took);
        if (!tableFirst) timeTable();
        tableFirst = !tableFirst;
    }
    state.counters["table_ms"] = Median(table) * 1000;
    state.counters["project_per_table"] = Median(project) / Median(table);
    state.counters["peak_per_output"] = peakPerOutput;
}

// --- The writers on their own ---------------------------------------------------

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

BENCHMARK_CAPTURE(BM_ImageEventAgainstTableWriter, vectorworks, kVectorworks)
    ->Arg(1)->Arg(10)->Arg(30)->Arg(60)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageEventAgainstTableWriter, archicad, kArchicad)
    ->Arg(1)->Arg(10)->Arg(30)->Arg(60)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorworksImageEvent)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchicadImageEvent)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorworksImageEventThroughJsonValues)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBase64)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
