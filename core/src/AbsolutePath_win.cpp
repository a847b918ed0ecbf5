#include "tavro/RenderingStore.h"

namespace tavro {

// A lone leading separator is relative to the current drive.
bool IsAbsolutePagePath(std::string_view path) { return IsWindowsAbsolutePath(path); }

}  // namespace tavro
