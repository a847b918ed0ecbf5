#include "tavro/BinaryFile.h"

#include <chrono>
#include <cstdint>

#include "TemporaryFileName.h"

namespace tavro {

void FileCloser::operator()(std::FILE* file) const noexcept {
    if (file != nullptr) std::fclose(file);
}

std::vector<unsigned char> ReadToEnd(std::FILE* file) {
    std::vector<unsigned char> bytes;
    // A file of tens of megabytes is read into memory taken once for it,
    // not into a buffer that grows and is copied on the way.
    if (const auto left = BytesLeft(file); left && *left <= bytes.max_size()) {
        bytes.resize(static_cast<std::size_t>(*left));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    // Whatever the length did not tell: a stream without one, or a file that grew.
    unsigned char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    return bytes;
}

std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& utf8Path) {
    FilePtr file = OpenBinaryFile(utf8Path, FileMode::kRead);
    if (!file) return std::nullopt;
    return ReadToEnd(file.get());
}

std::optional<std::vector<unsigned char>> ReadWholeFile(const std::u16string& utf16Path) {
    FilePtr file = OpenBinaryFile(utf16Path, FileMode::kRead);
    if (!file) return std::nullopt;
    return ReadToEnd(file.get());
}

std::string TemporaryFileName() {
    // Uniqueness comes from the exclusive creation; the varying name only
    // makes a clash (and its retry) unlikely.
    static std::uint64_t counter = 0;
    std::uint64_t mixed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) +
                          0x9E3779B97F4A7C15ULL * ++counter;
    mixed ^= mixed >> 31;
    mixed *= 0xBF58476D1CE4E5B9ULL;
    mixed ^= mixed >> 29;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = ".tavro-";
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(mixed >> shift) & 0xF];
    return name + ".tmp";
}

bool IsTemporaryFileName(std::string_view name) {
    constexpr std::string_view kHead = ".tavro-";
    constexpr std::string_view kTail = ".tmp";
    constexpr std::size_t kDigits = 16;
    if (name.size() != kHead.size() + kDigits + kTail.size()) return false;
    if (name.substr(0, kHead.size()) != kHead || name.substr(kHead.size() + kDigits) != kTail) return false;
    for (const char c : name.substr(kHead.size(), kDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace tavro
