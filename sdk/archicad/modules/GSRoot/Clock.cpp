/*
 * Gives the time from the installed clock, or from the system clock while none is installed.
 */
#include "GSRoot/Clock.h"

namespace GS {
namespace {
std::function<TimePoint()> installed;
}

TimePoint CurrentTime() { return installed ? installed() : std::chrono::system_clock::now(); }
void InstallClock(std::function<TimePoint()> clock) { installed = std::move(clock); }

}  // namespace GS
