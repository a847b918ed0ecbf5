#pragma once
// Stand-in only (no counterpart in the kit): the calendar clock of the
// simulated host. An add-on built on this stand-in kit (TAVRO_STANDIN_KIT)
// reads the time here instead of the system clock, so that the simulated host
// and the tests can fix it.

#include <chrono>
#include <functional>

#include "Definitions.hpp"

namespace acsdk {

using TimePoint = std::chrono::system_clock::time_point;

// The installed clock's time; with none installed, the system clock's.
GSROOT_DLL_EXPORT TimePoint HostNow();
GSROOT_DLL_EXPORT void InstallClock(std::function<TimePoint()> clock);

}  // namespace acsdk
