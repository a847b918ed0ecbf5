/*
 * Wraps a vector on the host's memory manager and narrows its size to 32 bits.
 */
#pragma once
// Ordered container on the host's memory manager.

#include <vector>

#include "GSRoot/MemoryManager.h"

namespace GS {

template <class T>
class Array {
public:
    Array() = default;

    // Growth may reallocate and so invalidate references and iterators taken earlier.
    void Push(const T& item) { items_.push_back(item); }
    void Push(T&& item) { items_.push_back(std::move(item)); }
    USize GetSize() const noexcept { return static_cast<USize>(items_.size()); }
    bool IsEmpty() const noexcept { return items_.empty(); }
    // An index of GetSize() or more throws std::out_of_range, which is no GS::Exception.
    T& operator[](UIndex index) { return items_.at(index); }
    const T& operator[](UIndex index) const { return items_.at(index); }
    void Clear() noexcept { items_.clear(); }

    auto begin() noexcept { return items_.begin(); }
    auto end() noexcept { return items_.end(); }
    auto begin() const noexcept { return items_.begin(); }
    auto end() const noexcept { return items_.end(); }

private:
    std::vector<T, Allocator<T>> items_;
};

}  // namespace GS
