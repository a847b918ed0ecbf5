#pragma once
// Path pieces both forms of the simulated drive share.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace simhost::detail {

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// u8path keeps non-ASCII names intact on Windows, where path(std::string)
// would go through the ANSI code page.
inline std::filesystem::path FromUtf8(const std::string& text) { return std::filesystem::u8path(text); }

// root + a relative text split at either separator; ".." stops at the root,
// as it does at a drive's root.
std::filesystem::path BelowRoot(const std::filesystem::path& root, const std::string& relative);

// The components of native below root, or nothing when it is not under it.
std::optional<std::vector<std::string>> PartsBelow(const std::filesystem::path& root,
                                                   const std::filesystem::path& native);

}  // namespace simhost::detail
