#pragma once
// Counted references. The count lives in a block of the host's memory
// manager together with the deleter, so a reference can be passed on where
// the object's type is only declared.

#include <type_traits>
#include <utility>

#include "ClassCastException.hpp"
#include "GSException.hpp"
#include "MemoryManager.hpp"

namespace GS {

namespace detail {
struct RefBlock : ManagedObject {
    RefBlock(long c, void (*d)(void*), void* o) : count(c), deleter(d), object(o) {}
    long count;
    void (*deleter)(void*);
    void* object;
};
struct StaticCastSelector {};
struct DynamicCastSelector {};
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    // Takes ownership: the new reference has count 1.
    explicit Ref(T* object) {
        if (object == nullptr) return;
        try {
            block_ = new Block{1, &DeleteAs<T>, object};
        } catch (...) {
            delete object;
            throw;
        }
        object_ = object;
    }
    Ref(const Ref& other) noexcept : block_(other.block_), object_(other.object_) { Retain(); }
    Ref(Ref&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)), object_(std::exchange(other.object_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) noexcept : block_(other.block_), object_(other.object_) {
        Retain();
    }
    template <class U>
    Ref(const Ref<U>& other, detail::StaticCastSelector) noexcept
        : block_(other.block_), object_(static_cast<T*>(other.object_)) {
        Retain();
    }
    template <class U>
    Ref(const Ref<U>& other, detail::DynamicCastSelector) : block_(other.block_), object_(nullptr) {
        if (other.object_ != nullptr) {
            object_ = dynamic_cast<T*>(other.object_);
            if (object_ == nullptr) {
                block_ = nullptr;
                throw ClassCastException("Bad cast.", __FILE__, __LINE__);
            }
        }
        Retain();
    }
    ~Ref() { Release(); }

    Ref& operator=(Ref other) noexcept {
        std::swap(block_, other.block_);
        std::swap(object_, other.object_);
        return *this;
    }

    bool operator==(std::nullptr_t) const noexcept { return object_ == nullptr; }
    bool operator!=(std::nullptr_t) const noexcept { return object_ != nullptr; }
    operator T*() const noexcept { return object_; }
    T& operator*() const { return *Checked(); }
    T* operator->() const { return Checked(); }

private:
    template <class U>
    friend class Ref;

    using Block = detail::RefBlock;
    template <class U>
    static void DeleteAs(void* object) {
        delete static_cast<U*>(object);
    }

    T* Checked() const {
        if (object_ == nullptr) throw NullReferenceException("Null reference.", __FILE__, __LINE__);
        return object_;
    }
    void Retain() noexcept {
        if (block_) ++block_->count;
    }
    void Release() noexcept {
        if (block_ && --block_->count == 0) {
            block_->deleter(block_->object);
            delete block_;
        }
        block_ = nullptr;
        object_ = nullptr;
    }

    Block* block_ = nullptr;
    T* object_ = nullptr;
};

// For a caller that knows the object's type: a static_cast, no check.
template <class ToType, class FromType>
inline Ref<ToType> StaticCast(const Ref<FromType>& from) {
    return Ref<ToType>(from, detail::StaticCastSelector());
}

// The object's type is checked: another type raises ClassCastException
// ("Bad cast."); an empty reference stays empty.
template <class ToType, class FromType>
inline Ref<ToType> DynamicCast(const Ref<FromType>& from) {
    return Ref<ToType>(from, detail::DynamicCastSelector());
}

}  // namespace GS
