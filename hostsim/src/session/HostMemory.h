#pragma once
// How the simulator's process, the simulated host, keeps its memory: as a
// host that runs for hours, it keeps what it freed for the next use, and a
// large block it grows lands on large pages where the system offers them on
// request, so that a preview's hundreds of megabytes of host strings cost
// hundreds of page faults instead of tens of thousands.

#include <optional>
#include <string>

namespace hostsim {

// Call first in main: StartWithLargePages, then the C library keeps what
// is freed.
void ArrangeHostMemory(char** argv);

// The C library reads its large-page setting only when a program starts:
// when it is not set, this starts the simulator again with it (same
// process, arguments and descriptors), and in that new start gives the
// caller's own setting back to the environment, so that Chromium and every
// other child get the environment the simulator was given. Returns when
// there is nothing to do or the new start failed.
void StartWithLargePages(char** argv);

// The C library's setting with large pages asked for, from the caller's
// (null when it had none); nothing when the caller's already says how
// large pages are used.
std::optional<std::string> TunablesWithLargePages(const char* given);

}  // namespace hostsim
