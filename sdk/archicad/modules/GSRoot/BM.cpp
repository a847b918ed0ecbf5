#include "BM.hpp"

#include "MemoryControl.hpp"

#include <cstdlib>
#include <cstring>

namespace {

// A handle points at the data pointer of this header.
struct HandleBlock {
    char* data;
    GSSize size;
};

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
    std::free(block->data);
    std::free(block);
    --liveHandles;
    *handle = nullptr;
}

GSErrCode BMError() { return lastError; }

namespace acsdk {

std::size_t MemoryControl::LiveHandles() noexcept { return liveHandles; }
void MemoryControl::FailNextHandleAllocations(int count) noexcept { failuresToCome = count; }

}  // namespace acsdk
