#pragma once
// How the benchmarks turn their rounds into figures: medians of wall times.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace tavro::bench {

// NaN when there were no rounds.
inline double Median(std::vector<double> values) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace tavro::bench
