#pragma once

#include <functional>
#include <vector>

#include "platform/TypeInfo.h"

namespace stackfort {

// One scene-bound listener: an operation of a target component (or object), with the argument
// fixed in the scene or, when none is fixed, the value the event is invoked with.
struct EventBinding {
    Ref<Object> target;
    const OperationInfo* operation = nullptr;
    Value argument;
    bool fixedArgument = false;
};

void InvokeBindings(const std::vector<EventBinding>& bindings, const Value& value);

// An event that buttons, trigger zones and animation events raise. Bindings come from the
// scene file; code may add listeners too. Listeners on destroyed targets are skipped.
template <class Arg = void>
class EventOf {
public:
    using Listener = std::function<void(Arg)>;

    void Invoke(Arg value) const {
        InvokeBindings(bindings_, Value(value));
        const auto listeners = listeners_;
        for (const auto& listener : listeners)
            listener(value);
    }
    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::vector<EventBinding>& Bindings() { return bindings_; }
    const std::vector<EventBinding>& Bindings() const { return bindings_; }

private:
    std::vector<EventBinding> bindings_;
    std::vector<Listener> listeners_;
};

template <>
class EventOf<void> {
public:
    using Listener = std::function<void()>;

    void Invoke() const {
        InvokeBindings(bindings_, Value{});
        const auto listeners = listeners_;
        for (const auto& listener : listeners)
            listener();
    }
    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::vector<EventBinding>& Bindings() { return bindings_; }
    const std::vector<EventBinding>& Bindings() const { return bindings_; }

private:
    std::vector<EventBinding> bindings_;
    std::vector<Listener> listeners_;
};

using Event = EventOf<void>;

void CopyBindings(const std::vector<EventBinding>& from, std::vector<EventBinding>& to,
                  const RefRemap& remap);

template <class Arg>
struct FieldCodec<EventOf<Arg>> {
    static void Read(EventOf<Arg>& field, const Json& value, FieldReader& reader) {
        reader.ReadEvent(value, ValueKindOf<Arg>(), field.Bindings());
    }
    static void Copy(const EventOf<Arg>& from, EventOf<Arg>& to, const RefRemap& remap) {
        CopyBindings(from.Bindings(), to.Bindings(), remap);
    }
};

}  // namespace stackfort
