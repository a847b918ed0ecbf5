/*
 * Wraps a std::vector and narrows its size to the 32-bit USize.
 */
#pragma once
// Ordered container on the host's memory manager.

#include <vector>

#include "MemoryManager.hpp"

namespace GS {

template <class Type>
class Array {
public:
    Array() = default;

    // Growth may move the items, so references and iterators taken before a Push can dangle.
    void Push(const Type& item) { items_.push_back(item); }
    void Push(Type&& item) { items_.push_back(std::move(item)); }
    USize GetSize() const noexcept { return static_cast<USize>(items_.size()); }
    bool IsEmpty() const noexcept { return items_.empty(); }
    // Bounds are checked: index 3 of three items throws std::out_of_range, which handlers for
    // GSException do not catch.
    Type& operator[](UIndex index) { return items_.at(index); }
    const Type& operator[](UIndex index) const { return items_.at(index); }
    void Clear() noexcept { items_.clear(); }

    auto begin() noexcept { return items_.begin(); }
    auto end() noexcept { return items_.end(); }
    auto begin() const noexcept { return items_.begin(); }
    auto end() const noexcept { return items_.end(); }

private:
    std::vector<Type, Allocator<Type>> items_;
};

}  // namespace GS
