#include "session/HostMemory.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace hostsim {
namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kLargePages = "glibc.malloc.hugetlb";
// What the caller had in kTunables, for the new start to give back: "-"
// for nothing, otherwise "=" and the value.
constexpr const char* kCallersTunables = "TAVRO_HOSTSIM_CALLERS_GLIBC_TUNABLES";

// Large pages only on request (the system's "madvise" mode): with "always"
// the heap gets them anyway, with "never" not at all.
bool LargePagesOnRequest() {
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(mode, text);
    return text.find("[madvise]") != std::string::npos;
}

void GiveBackCallersTunables(const std::string& saved) {
    if (saved.rfind('=', 0) == 0) {
        setenv(kTunables, saved.c_str() + 1, 1);
    } else {
        unsetenv(kTunables);
    }
    unsetenv(kCallersTunables);
}

}  // namespace

std::optional<std::string> TunablesWithLargePages(const char* given) {
    const std::string setting = std::string(kLargePages) + "=1";
    if (given == nullptr || *given == '\0') return setting;
    if (std::strstr(given, kLargePages) != nullptr) return std::nullopt;
    return std::string(given) + ":" + setting;
}

void StartWithLargePages(char** argv) {
#ifdef __GLIBC__
    if (const char* saved = std::getenv(kCallersTunables)) {
        GiveBackCallersTunables(saved);
        return;
    }
    const char* given = std::getenv(kTunables);
    const std::optional<std::string> tunables = TunablesWithLargePages(given);
    if (!tunables || !LargePagesOnRequest()) return;
    const std::string saved = given ? std::string("=") + given : std::string("-");
    setenv(kCallersTunables, saved.c_str(), 1);
    setenv(kTunables, tunables->c_str(), 1);
    execv("/proc/self/exe", argv);
    // Not started again: go on as it is.
    GiveBackCallersTunables(saved);
#else
    (void)argv;
#endif
}

void ArrangeHostMemory(char** argv) {
    StartWithLargePages(argv);
#ifdef __GLIBC__
    // The C library would give every block over 32 MB back at once, and
    // each preview would have its text and host strings faulted in afresh.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
#endif
}

}  // namespace hostsim
