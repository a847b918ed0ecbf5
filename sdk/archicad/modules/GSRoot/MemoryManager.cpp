#include "MemoryManager.hpp"

#include "GSException.hpp"
#include "MemoryControl.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace GS {

// The host's user-interface thread only.
std::size_t liveAllocations = 0;
std::size_t liveBytes = 0;
std::size_t peakBytes = 0;
std::size_t allocationsUntilFailure = 0;  // 0: none planned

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


[[noreturn]] void Corrupted(const char* what) {
    std::fprintf(stderr, "GS::MemoryManager::Free: %s\n", what);
    std::abort();
}

}  // namespace

// A block the manager cannot give: null, or the kit's out-of-memory
// exception (which is a std::bad_alloc too), as the caller asked.
static void* Unavailable(MemoryManager::ExceptionBehaviour exc) {
    if (exc == MemoryManager::ThrowGSMemoryFull) throw OutOfMemoryException("Out of memory.", __FILE__, __LINE__);
    return nullptr;
}

void* MemoryManager::Allocate(size_t size, ExceptionBehaviour exc, bool logFailure) {
    return AlignedAllocate(size, alignof(BlockHeader), exc, logFailure);
}

void* MemoryManager::AlignedAllocate(size_t size, size_t alignment, ExceptionBehaviour exc, bool) {
    if (alignment < alignof(BlockHeader)) alignment = alignof(BlockHeader);
    if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) return Unavailable(exc);
    const std::size_t slack = sizeof(BlockHeader) + alignment - alignof(BlockHeader);
    if (size > std::numeric_limits<std::size_t>::max() - slack) return Unavailable(exc);
    void* base = std::malloc(size + slack);
    if (base == nullptr) return Unavailable(exc);
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(base) + sizeof(BlockHeader);
    auto* block = reinterpret_cast<char*>((first + alignment - 1) & ~(std::uintptr_t(alignment) - 1));
    auto* header = reinterpret_cast<BlockHeader*>(block) - 1;
    *header = {base, size, kLiveTag};
    ++liveAllocations;
    liveBytes += size;
    if (liveBytes > peakBytes) peakBytes = liveBytes;
    return block;
}

void MemoryManager::AlignedFree(void* memory) { Free(memory); }

void MemoryManager::Free(void* block) {
    if (block == nullptr) return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    if (header->tag == kFreedTag) Corrupted("block freed twice");
    if (header->tag != kLiveTag) Corrupted("block not given by Allocate");
    header->tag = kFreedTag;
    --liveAllocations;
    liveBytes -= header->size;
    std::free(header->base);
}

}  // namespace GS

namespace acsdk {

std::size_t MemoryControl::LiveAllocations() noexcept { return GS::liveAllocations; }
std::size_t MemoryControl::LiveBytes() noexcept { return GS::liveBytes; }
std::size_t MemoryControl::PeakBytes() noexcept { return GS::peakBytes; }
void MemoryControl::ResetPeakBytes() noexcept { GS::peakBytes = GS::liveBytes; }
void MemoryControl::FailAllocation(std::size_t nth) noexcept { GS::allocationsUntilFailure = nth; }

}  // namespace acsdk
