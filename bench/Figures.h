#pragma once
// How many rounds the benchmarks run, and how they turn them into figures:
// medians of wall times.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tavro::bench {

// NaN when there were no rounds.
inline double Median(std::vector<double> values) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// How many rounds a benchmark runs: TAVRO_BENCH_ROUNDS when it is a positive
// number, else the benchmark's own default.
inline int Rounds(int byDefault) {
    const char* text = std::getenv("TAVRO_BENCH_ROUNDS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : byDefault;
}

inline double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace tavro::bench
