#pragma once
// Shared by the platform halves of the binary file layer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tavro {

// ".tavro-" + 16 hex digits + ".tmp": short, so that it fits beside a target
// whose name is as long as the file system allows; a new text on each call.
std::string TemporaryFileName();
inline constexpr std::size_t kTemporaryNameLength = 27;
// Exactly that form: ".tavro-", 16 lower-case hex digits, ".tmp".
bool IsTemporaryFileName(std::string_view name);

// Bytes of a regular file from the stream's position to its end; nothing
// for a stream that has no such length (a pipe).
std::optional<std::uint64_t> BytesLeft(std::FILE* file);

}  // namespace tavro
