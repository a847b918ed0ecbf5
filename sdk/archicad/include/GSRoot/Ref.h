#pragma once
// Counted references. The count lives in a block of the host's memory
// manager together with the deleter, so a reference can be passed on where
// the object's type is only declared.

#include <type_traits>
#include <utility>

#include "GSRoot/Exceptions.h"
#include "GSRoot/MemoryManager.h"

namespace GS {

namespace detail {
struct RefBlock : ManagedObject {
    RefBlock(long c, void (*d)(void*), void* o) : count(c), deleter(d), object(o) {}
    long count;
    void (*deleter)(void*);
    void* object;
};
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
    Ref(Ref&& other) noexcept : block_(std::exchange(other.block_, nullptr)), object_(std::exchange(other.object_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) noexcept : block_(other.block_), object_(other.object_) { Retain(); }
    ~Ref() { Release(); }

    Ref& operator=(Ref other) noexcept {
        std::swap(block_, other.block_);
        std::swap(object_, other.object_);
        return *this;
    }

    bool IsNull() const noexcept { return object_ == nullptr; }
    bool operator==(std::nullptr_t) const noexcept { return IsNull(); }
    bool operator!=(std::nullptr_t) const noexcept { return !IsNull(); }
    T* Get() const noexcept { return object_; }
    T& operator*() const { return *Checked(); }
    T* operator->() const { return Checked(); }
    long GetCount() const noexcept { return block_ ? block_->count : 0; }

private:
    template <class U>
    friend class Ref;
    template <class U, class V>
    friend Ref<U> StaticCast(const Ref<V>&);

    using Block = detail::RefBlock;
    template <class U>
    static void DeleteAs(void* object) { delete static_cast<U*>(object); }

    Ref(Block* block, T* object) noexcept : block_(block), object_(object) { Retain(); }
    T* Checked() const {
        if (object_ == nullptr) throw NullReferenceException();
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

// A reference of a more derived (or related) type to the same object, for a
// caller that knows the object's type. No promise is made for an object of
// another type: this stand-in answers an empty reference (it never raises),
// so an add-on that needs the type checked checks it itself.
template <class U, class T>
Ref<U> StaticCast(const Ref<T>& ref) {
    U* cast = dynamic_cast<U*>(ref.Get());
    if (cast == nullptr) return Ref<U>();
    return Ref<U>(ref.block_, cast);
}

}  // namespace GS
