/*
 * Keeps a byte sequence in a temporary file, or in memory when the file cannot be created or
 * written. The constructor settles which, and a null file_ tells the other methods to use
 * inMemory_. The readers share the file's one position, so each rewinds first and calls on one
 * object must not overlap.
 */
#include "simhost/SpilledBytes.h"

#include <algorithm>
#include <cstring>

namespace simhost {
namespace {

constexpr std::size_t kBlock = 1u << 20;

}  // namespace

SpilledBytes::SpilledBytes(const std::vector<std::uint8_t>& bytes) : size_(bytes.size()) {
    file_ = std::tmpfile();
    // fwrite may only have filled the stream's buffer; the flush brings out a write error while
    // the caller's bytes are still at hand to copy.
    if (file_ != nullptr && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) &&
        std::fflush(file_) == 0) {
        return;
    }
    // A full temporary folder, say: memory holds them after all.
    if (file_ != nullptr) std::fclose(file_);
    // Marks the memory form and keeps the destructor from closing the file a second time.
    file_ = nullptr;
    inMemory_ = std::make_shared<const std::vector<std::uint8_t>>(bytes);
}

SpilledBytes::~SpilledBytes() {
    if (file_ != nullptr) std::fclose(file_);
}

std::shared_ptr<const std::vector<std::uint8_t>> SpilledBytes::Read() const {
    if (file_ == nullptr) return std::make_shared<const std::vector<std::uint8_t>>(*inMemory_);
    std::optional<std::vector<std::uint8_t>> bytes = Copy();
    if (!bytes) return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
}

std::optional<std::vector<std::uint8_t>> SpilledBytes::Copy() const {
    if (file_ == nullptr) return *inMemory_;
    std::vector<std::uint8_t> bytes(size_);
    std::rewind(file_);
    // A short read gives nullopt, which Read passes on as null, never partial bytes.
    if (size_ != 0 && std::fread(bytes.data(), 1, size_, file_) != size_) return std::nullopt;
    return bytes;
}

bool SpilledBytes::Equals(const std::uint8_t* data, std::size_t size) const {
    if (size != size_) return false;
    if (size == 0) return true;
    if (data == nullptr) return false;
    if (file_ == nullptr) return std::memcmp(inMemory_->data(), data, size) == 0;
    // Size is not 0 here, so the block holds at least one byte and the loop advances. A failed
    // read counts as unequal.
    std::vector<std::uint8_t> block(std::min(kBlock, size));
    std::rewind(file_);
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = std::min(block.size(), size - at);
        if (std::fread(block.data(), 1, length, file_) != length || std::memcmp(block.data(), data + at, length) != 0)
            return false;
        at += length;
    }
    return true;
}

std::optional<std::size_t> SpilledBytes::FirstDifference(const std::uint8_t* data, std::size_t size) const {
    const std::size_t common = std::min(size, size_);
    if (common == 0) return 0;
    if (data == nullptr) return 0;
    auto firstIn = [&](const std::uint8_t* kept, std::size_t at, std::size_t length) -> std::optional<std::size_t> {
        if (std::memcmp(kept, data + at, length) == 0) return std::nullopt;
        // The quick memcmp passes equal blocks; only a differing one is searched. The offset
        // counts from the start of all the bytes: index 10 in the second block is 1048576 + 10 =
        // 1048586.
        return at + static_cast<std::size_t>(std::mismatch(kept, kept + length, data + at).first - kept);
    };
    if (file_ == nullptr) return firstIn(inMemory_->data(), 0, common).value_or(common);
    std::vector<std::uint8_t> block(std::min(kBlock, common));
    std::rewind(file_);
    for (std::size_t at = 0; at < common;) {
        const std::size_t length = std::min(block.size(), common - at);
        if (std::fread(block.data(), 1, length, file_) != length) return std::nullopt;
        if (std::optional<std::size_t> found = firstIn(block.data(), at, length)) return found;
        at += length;
    }
    // No difference in the shared length: the answer is the shorter size, also when both are
    // identical. Only a failed read gives nullopt.
    return common;
}

}  // namespace simhost
