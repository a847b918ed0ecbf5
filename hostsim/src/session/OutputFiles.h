#pragma once
// The files a session leaves for its user (transcript, screenshot): checked
// before the browser starts, so that a session's result is never lost to a
// target that cannot be written.

#include <filesystem>
#include <optional>
#include <string>

namespace hostsim {

// Why `file` cannot be written ("No space left on device", ...); nothing when
// it can. Writes nothing into an existing file: a regular file's folder is
// tried with a file of its own, removed again.
std::optional<std::string> CheckWritable(const std::filesystem::path& file);

// Writes the whole text; why it failed, or nothing.
std::optional<std::string> WriteOutputFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace hostsim
