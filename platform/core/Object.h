#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "platform/core/Assert.h"

namespace stackfort {

// Base of everything a scene reference can point at (objects and components). Its life token
// outlives it, so a Ref taken earlier reads as null once the object is really gone.
class Object {
public:
    Object() : life_(std::make_shared<Object*>(this)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { *life_ = nullptr; }

    const std::shared_ptr<Object*>& LifeToken() const { return life_; }
    bool IsDestroyed() const { return *life_ == nullptr; }
    // Called by the scene when destruction takes effect (end of frame), before the memory goes.
    void MarkDestroyed() { *life_ = nullptr; }

private:
    std::shared_ptr<Object*> life_;
};

// The declared name of a scene type, for messages.
template <class T>
const char* KindName() {
    if constexpr (requires { T::kTypeName; }) {
        return T::kTypeName.data();
    } else {
        return typeid(T).name();
    }
}

// `object` as the T it must be (a reference resolved or remapped for a T field, the target of a
// T operation). Asserted, as the wrong kind is a programming error that would corrupt memory.
template <class T>
T* ObjectCast(Object* object) {
    STACKFORT_ASSERT(!object || dynamic_cast<T*>(object),
                     "a reference of the wrong kind: {} expected", KindName<T>());
    return static_cast<T*>(object);
}

// A weak reference that becomes null when its target is destroyed, as scene references do.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : life_(target ? target->LifeToken() : nullptr) {}
    Ref(T& target) : life_(target.LifeToken()) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return life_ && *life_ ? static_cast<T*>(*life_) : nullptr; }
    T* operator->() const {
        T* target = get();
        STACKFORT_ASSERT(target, "dereferenced a null or destroyed reference");
        return target;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    std::shared_ptr<Object*> life_;
};

}  // namespace stackfort
