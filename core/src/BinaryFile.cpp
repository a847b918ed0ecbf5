#include "tavro/BinaryFile.h"

namespace tavro {

void FileCloser::operator()(std::FILE* file) const noexcept {
    if (file != nullptr) std::fclose(file);
}

std::vector<unsigned char> ReadToEnd(std::FILE* file) {
    std::vector<unsigned char> bytes;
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

}  // namespace tavro
