// Cost of the texts that carry images: the preview event scripts of both
// hosts, and decoding a rendering's base64 text. Sizes are those of real
// previews and renderings (1 to 60 MB).
//
// BM_ImageEventAgainstTableWriter compares each form's writer with the
// plainest fast writer of the same text, measured in the same run: a
// 256-entry table of digit texts copied into a buffer sized before writing,
// a separator after each but the last. Each form is measured as UTF-8 and as
// the UTF-16 host string the plug-in hands to its host.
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

// A form of the event and its writer in the project, giving Text (UTF-8
// bytes, or the UTF-16 units of a host string).
template <typename Text>
struct Form {
    const char* head;
    const char* separator;
    const char* tail;
    Text (*write)(const std::vector<unsigned char>&);
};

// Digit texts padded to four units, so that each is copied whole and the
// length says how far the text moves on.
template <typename Char>
struct Digits {
    Char text[4];
    std::size_t length;
};

template <typename Char>
void CopyAscii(const char* text, std::size_t length, Char* to) {
    for (std::size_t i = 0; i < length; ++i) to[i] = static_cast<unsigned char>(text[i]);
}

// The separator's length is known when compiled, so its copy is one store.
template <typename Text, std::size_t SeparatorSize>
Text TableWriter(const Form<Text>& form, const std::vector<unsigned char>& image) {
    using Char = typename Text::value_type;
    static const std::vector<Digits<Char>> table = [] {
        std::vector<Digits<Char>> digits(256);
        for (int value = 0; value < 256; ++value) {
            const std::string text = std::to_string(value);
            CopyAscii(text.data(), text.size(), digits[value].text);
            digits[value].length = text.size();
        }
        return digits;
    }();
    Char separator[SeparatorSize];
    CopyAscii(form.separator, SeparatorSize, separator);
    const std::size_t head = std::strlen(form.head), tail = std::strlen(form.tail);
    Text out(head + image.size() * (3 + SeparatorSize) + 4 + tail, Char());
    Char* at = &out[0];
    CopyAscii(form.head, head, at);
    at += head;
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (i != 0) {
            std::memcpy(at, separator, sizeof separator);
            at += SeparatorSize;
        }
        const Digits<Char>& digits = table[image[i]];
        std::memcpy(at, digits.text, sizeof digits.text);
        at += digits.length;
    }
    CopyAscii(form.tail, tail, at);
    out.resize(static_cast<std::size_t>(at + tail - out.data()));
    return out;
}

// The Archicad add-on's way: its host string is given room for the whole
// text, then filled piece by piece.
std::u16string ArchicadHostString(const std::vector<unsigned char>& image) {
    std::u16string script;
    script.reserve(tavro::ArchicadImageEventScriptLength(image));
    tavro::WriteArchicadImageEventScriptUtf16(
        image, [&script](const char16_t* units, std::size_t count) { script.append(units, count); });
    return script;
}

constexpr const char* kVectorworksHead = R"(window.dispatchWebViewEvent({"action":"BaseImageChanged","payload":{"image":[)";
constexpr const char* kVectorworksTail = "]}});";
constexpr const char* kArchicadHead = "window.dispatchWebViewEvent({'action': 'BaseImageChanged', 'payload': {'image': [";
constexpr const char* kArchicadTail = "] } });";

const Form<std::string> kVectorworks = {kVectorworksHead, ",", kVectorworksTail, tavro::MakeVectorworksImageEventScript};
const Form<std::string> kArchicad = {kArchicadHead, ", ", kArchicadTail, tavro::MakeArchicadImageEventScript};
// The forms as the plug-ins hand them to their hosts.
const Form<std::u16string> kVectorworksHostString = {kVectorworksHead, ",", kVectorworksTail,
                                                     tavro::MakeVectorworksImageEventScriptUtf16};
const Form<std::u16string> kArchicadHostString = {kArchicadHead, ", ", kArchicadTail, ArchicadHostString};

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Text>
Text Table(const Form<Text>& form, const std::vector<unsigned char>& image) {
    return std::strlen(form.separator) == 1 ? TableWriter<Text, 1>(form, image) : TableWriter<Text, 2>(form, image);
}

template <typename Text>
void BM_ImageEventAgainstTableWriter(benchmark::State& state, const Form<Text>& form) {
    const auto image = RandomBytes(static_cast<std::size_t>(state.range(0)) << 20);
    if (form.write(image) != Table(form, image)) {
        state.SkipWithError("the writers give different texts");
        return;
    }
    std::vector<double> project, table;
    double peakPerOutput = 0;
    const auto timeTable = [&] {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Table(form, image));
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
        const Text script = form.write(image);
        const double took = Seconds(std::chrono::steady_clock::now() - start);
        benchmark::DoNotOptimize(script.data());
        project.push_back(took);
        peakPerOutput = std::max(peakPerOutput, static_cast<double>(peakBytes - before) /
                                                    (script.size() * sizeof(typename Text::value_type)));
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
BENCHMARK_CAPTURE(BM_ImageEventAgainstTableWriter, vectorworks_host_string, kVectorworksHostString)
    ->Arg(1)->Arg(10)->Arg(30)->Arg(60)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageEventAgainstTableWriter, archicad_host_string, kArchicadHostString)
    ->Arg(1)->Arg(10)->Arg(30)->Arg(60)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorworksImageEvent)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchicadImageEvent)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorworksImageEventThroughJsonValues)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBase64)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
