#include "GSRoot/MemoryManager.h"

#include <cstdlib>

namespace GS {
namespace {
std::size_t liveAllocations = 0;  // the host's user-interface thread only
}

void* MemoryManager::Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    ++liveAllocations;
    return block;
}

void MemoryManager::Free(void* block) noexcept {
    if (block == nullptr) return;
    --liveAllocations;
    std::free(block);
}

std::size_t MemoryManager::LiveAllocations() noexcept { return liveAllocations; }

}  // namespace GS
