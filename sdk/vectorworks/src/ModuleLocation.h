#pragma once
// Where the plug-in's own library file lies, so its resource package can be
// found beside it.

#include <filesystem>

namespace VWFC::detail {

// The folder holding the library this code is linked into; empty when the
// system cannot tell.
std::filesystem::path ModuleFolder();

}  // namespace VWFC::detail
