#pragma once
// Bytes a simulated host keeps for later but need not hold in memory: a
// copy in an anonymous temporary file, gone with it (also when the process
// dies). Where no such file can be made, the bytes stay in memory instead:
// keeping them never fails for want of a file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace simhost {

class SpilledBytes {
public:
    explicit SpilledBytes(const std::vector<std::uint8_t>& bytes);
    ~SpilledBytes();
    SpilledBytes(const SpilledBytes&) = delete;
    SpilledBytes& operator=(const SpilledBytes&) = delete;

    std::size_t Size() const { return size_; }
    // True when they live in the file, not in memory.
    bool InFile() const { return file_ != nullptr; }
    // A copy of them, the caller's alone; null when the file fails to read.
    std::shared_ptr<const std::vector<std::uint8_t>> Read() const;
    // The same, as bytes the caller may change; nothing when the file fails to read.
    std::optional<std::vector<std::uint8_t>> Copy() const;
    // Exactly these bytes, wherever they are held.
    bool Equals(const std::uint8_t* data, std::size_t size) const;
    // Where these bytes first differ from them: the length both share when
    // one begins the other; nothing when the file fails to read.
    std::optional<std::size_t> FirstDifference(const std::uint8_t* data, std::size_t size) const;

private:
    std::FILE* file_ = nullptr;
    std::size_t size_ = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> inMemory_;  // without a file
};

}  // namespace simhost
