#pragma once
// The host's calendar clock.

#include <chrono>
#include <functional>

#include "GSRoot/Definitions.h"

namespace GS {

using TimePoint = std::chrono::system_clock::time_point;

// The current calendar time as the host reports it.
GSROOT_DLL TimePoint CurrentTime();

// --- Host side ----------------------------------------------------------------
// The simulated host decides the time; with none installed, the system clock.
GSROOT_DLL void InstallClock(std::function<TimePoint()> clock);

}  // namespace GS
