#include "GSRoot/MemoryManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace GS {
namespace {

// Every block carries this header right before it, so that Free can tell
// its own blocks from anything else (a block of another allocator, a
// pointer into a block, a block freed twice).
struct alignas(std::max_align_t) BlockHeader {
    void* base;  // what malloc gave
    std::size_t size;
    std::uint64_t tag;
};
constexpr std::uint64_t kLiveTag = 0x47534D4D4C495645ull;  // "GSMMLIVE"
constexpr std::uint64_t kFreedTag = 0x47534D4D46524545ull;  // "GSMMFREE"

// The host's user-interface thread only.
std::size_t liveAllocations = 0;
std::size_t liveBytes = 0;
std::size_t peakBytes = 0;
std::size_t allocationsUntilFailure = 0;  // 0: none planned

[[noreturn]] void Corrupted(const char* what) {
    std::fprintf(stderr, "GS::MemoryManager::Free: %s\n", what);
    std::abort();
}

}  // namespace

void* MemoryManager::Allocate(std::size_t size) { return Allocate(size, alignof(BlockHeader)); }

void* MemoryManager::Allocate(std::size_t size, std::size_t alignment) {
    if (alignment < alignof(BlockHeader)) alignment = alignof(BlockHeader);
    if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) throw std::bad_alloc();
    const std::size_t slack = sizeof(BlockHeader) + alignment - alignof(BlockHeader);
    if (size > std::numeric_limits<std::size_t>::max() - slack) throw std::bad_alloc();
    void* base = std::malloc(size + slack);
    if (base == nullptr) throw std::bad_alloc();
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(base) + sizeof(BlockHeader);
    auto* block = reinterpret_cast<char*>((first + alignment - 1) & ~(std::uintptr_t(alignment) - 1));
    auto* header = reinterpret_cast<BlockHeader*>(block) - 1;
    *header = {base, size, kLiveTag};
    ++liveAllocations;
    liveBytes += size;
    if (liveBytes > peakBytes) peakBytes = liveBytes;
    return block;
}

void MemoryManager::Free(void* block) noexcept {
    if (block == nullptr) return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    if (header->tag == kFreedTag) Corrupted("block freed twice");
    if (header->tag != kLiveTag) Corrupted("block not given by Allocate");
    header->tag = kFreedTag;
    --liveAllocations;
    liveBytes -= header->size;
    std::free(header->base);
}

std::size_t MemoryManager::LiveAllocations() noexcept { return liveAllocations; }
std::size_t MemoryManager::LiveBytes() noexcept { return liveBytes; }
std::size_t MemoryManager::PeakBytes() noexcept { return peakBytes; }
void MemoryManager::ResetPeakBytes() noexcept { peakBytes = liveBytes; }
void MemoryManager::FailAllocation(std::size_t nth) noexcept { allocationsUntilFailure = nth; }

}  // namespace GS
