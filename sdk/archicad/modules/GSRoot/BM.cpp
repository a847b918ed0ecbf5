#include "BM.hpp"

#include "MemoryControl.hpp"

#include <cstdlib>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A handle points at the data pointer of this header.
struct HandleBlock {
    char* data;
    GSSize size;
};

// From this size a killed handle's memory goes back to the system at once
// (MemoryControl::GiveBackLargeBlocks).
constexpr GSSize kLargeHandle = 1 << 20;
bool givingBack = false;

GSErrCode lastError = NoError;
std::size_t liveHandles = 0;
int failuresToCome = 0;

}  // namespace

GSHandle BMAllocateHandle(GSSize size, GSFlags /*allocFlags*/, short /*actionCode*/) {
    lastError = NoError;
    if (failuresToCome > 0) {
        --failuresToCome;
        lastError = ErrMemoryFull;
        return nullptr;
    }
    if (size < 0) {
        lastError = ErrMemoryFull;
        return nullptr;
    }
    auto* block = static_cast<HandleBlock*>(std::malloc(sizeof(HandleBlock)));
    char* data = static_cast<char*>(std::calloc(static_cast<std::size_t>(size == 0 ? 1 : size), 1));
    if (block == nullptr || data == nullptr) {
        std::free(block);
        std::free(data);
        lastError = ErrMemoryFull;
        return nullptr;
    }
    block->data = data;
    block->size = size;
    ++liveHandles;
    return &block->data;
}

GSSize BMGetHandleSize(GSConstHandle handle) {
    lastError = NoError;
    if (handle == nullptr) return 0;
    return reinterpret_cast<const HandleBlock*>(handle)->size;
}

void BMKillHandle(GSHandle* handle) {
    lastError = NoError;
    if (handle == nullptr || *handle == nullptr) return;
    auto* block = reinterpret_cast<HandleBlock*>(*handle);
    const bool large = block->size >= kLargeHandle;
    std::free(block->data);
    std::free(block);
    --liveHandles;
    *handle = nullptr;
    // The C library in a session that keeps its freed memory would hold a
    // picture's handle in the heap, where the add-on's next, larger block
    // cannot reuse it.
    if (large) acsdk::MemoryControl::GiveBackFreedMemory();
}

GSErrCode BMError() { return lastError; }

namespace acsdk {

std::size_t MemoryControl::LiveHandles() noexcept { return liveHandles; }
void MemoryControl::FailNextHandleAllocations(int count) noexcept { failuresToCome = count; }
void MemoryControl::GiveBackLargeBlocks(bool on) noexcept { givingBack = on; }
void MemoryControl::GiveBackFreedMemory() noexcept {
#ifdef __GLIBC__
    if (givingBack) malloc_trim(0);
#endif
}

}  // namespace acsdk
