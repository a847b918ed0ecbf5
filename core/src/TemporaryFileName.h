#pragma once
// Shared by the platform halves of ReplaceFileContents.

#include <string>

namespace tavro {

// ".tavro-" + 16 hex digits + ".tmp": short, so that it fits beside a target
// whose name is as long as the file system allows; a new text on each call.
std::string TemporaryFileName();

}  // namespace tavro
