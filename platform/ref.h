#pragma once
// Ref<T>: how a component holds a node, a widget or a component that it does not own. It reads as null
// once the node is freed (a panel closed, a scene changed), even when a new node has taken the freed
// address. Test it before use; dereferencing one that is null aborts with a message in every build.
// It turns into a plain pointer (null once the node is gone) for a call that uses it there and then;
// only a Ref is kept.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/component.h"
#include "platform/node.h"
#include "platform/widgets.h"

namespace plat {

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { bind(p); }
    Ref(T& p) { bind(&p); }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

    // The thing, or null once its node is gone.
    T* get() const {
        return ptr_ && life_->serial.load(std::memory_order_relaxed) == serial_ ? ptr_ : nullptr;
    }
    operator T*() const { return get(); }
    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }

    // Set once, and its node has been freed since.
    bool expired() const { return ptr_ && !get(); }
    void reset() { *this = Ref(); }

  private:
    static Node* nodeOf(T* p) {
        if constexpr (std::is_base_of_v<Node, T>)
            return p;
        else if constexpr (std::is_base_of_v<Component, T>)
            return p->attached() ? &p->node() : nullptr;
        else
            return &p->node();
    }
    void bind(T* p) {
        Node* n = p ? nodeOf(p) : nullptr;
        if (!n) return;
        ptr_ = p;
        life_ = n->life();
        serial_ = n->serial();
    }
    T* checked() const {
        if (T* p = get()) return p;
        detail::deadHandleUsed(ptr_ != nullptr);
    }

    T* ptr_ = nullptr;
    const detail::Life* life_ = nullptr;
    uint64_t serial_ = 0;
};

}  // namespace plat
