#include "tavro/RenderingStore.h"

namespace tavro {

// This build stands in for the Windows hosts, whose simulated drives hand
// Windows forms, and also meets the machine's own rooted paths.
bool IsAbsolutePagePath(std::string_view path) {
    return IsWindowsAbsolutePath(path) || (!path.empty() && path[0] == '/');
}

}  // namespace tavro
