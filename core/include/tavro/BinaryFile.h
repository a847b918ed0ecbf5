#pragma once
// Untranslated byte-stream files opened by a UTF-8 path (Vectorworks) or a
// UTF-16 path (Archicad). On Windows both reach _wfopen, never the ANSI code
// page; elsewhere the UTF-16 form is turned into UTF-8.

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavro {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept;
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

enum class FileMode { kRead, kWriteTruncate };

// A save's temporary file untouched for this long belongs to no save still
// running: a write of hundreds of megabytes takes seconds.
inline constexpr std::chrono::minutes kStaleTemporaryAge{5};

// Null when the file does not open.
FilePtr OpenBinaryFile(const std::string& utf8Path, FileMode mode);
FilePtr OpenBinaryFile(const std::u16string& utf16Path, FileMode mode);

// The whole file, or nothing when it does not open.
std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& utf8Path);
std::optional<std::vector<unsigned char>> ReadWholeFile(const std::u16string& utf16Path);

// Reads an already open stream from its current position to the end.
std::vector<unsigned char> ReadToEnd(std::FILE* file);

// Makes the file at the path hold exactly the bytes, in one step: they go to
// a new, exclusively created temporary file in the same folder (hidden and
// temporary on Windows), which replaces the target only after every write,
// the flush and the close succeeded. False on any failure; an existing
// target is then left as it was and no temporary file remains. A target
// that exists but is not a regular file, is read-only, or is one this user
// may not open for writing is refused before anything is written.
//
// One case has no one-step guarantee: a folder that takes no new file around
// a target the user may write. The target is then written in place,
// truncated, written, flushed and closed with every step checked, as a plain
// save would; a failure there is reported, and the target may be left short.
//
// Before writing, the temporary files an interrupted save left in that
// folder (exactly ".tavro-<16 hex digits>.tmp", regular files of this user,
// untouched for kStaleTemporaryAge) are removed; nothing else is.
bool ReplaceFileContents(const std::string& utf8Path, const std::vector<unsigned char>& bytes);
bool ReplaceFileContents(const std::u16string& utf16Path, const std::vector<unsigned char>& bytes);

}  // namespace tavro
