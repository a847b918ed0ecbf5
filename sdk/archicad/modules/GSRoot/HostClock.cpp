/*
 * Gives the current time from an installed clock, or from the system clock without one.
 */
#include "HostClock.hpp"

namespace acsdk {
namespace {
std::function<TimePoint()> installed;
}

TimePoint HostNow() { return installed ? installed() : std::chrono::system_clock::now(); }
void InstallClock(std::function<TimePoint()> clock) { installed = std::move(clock); }

}  // namespace acsdk
