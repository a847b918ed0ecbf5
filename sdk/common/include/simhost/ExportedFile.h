#pragma once
// How the simulated hosts write a view they export: over the file's own
// pages where it exists, then cut to length. Each export replaces the last
// one of about the same size, and giving up a file's pages only to take as
// many new ones costs more than the writing itself.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace simhost {

// The file holds exactly the bytes afterwards; false when it cannot be written.
bool WriteExportedFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace simhost
