#pragma once

#include <functional>
#include <vector>

#include "platform/core/TypeInfo.h"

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

// An event that buttons, trigger zones and animation events raise, with no argument or one
// (EventOf<glm::vec2>). Bindings come from the scene file; code may add listeners too.
// Listeners on destroyed targets are skipped.
template <class... Args>
class EventOf {
    static_assert(sizeof...(Args) <= 1, "an event carries at most one argument");

public:
    using Listener = std::function<void(Args...)>;

    void Invoke(Args... values) const {
        InvokeBindings(bindings_, Value(values...));
        const auto listeners = listeners_;
        for (const auto& listener : listeners)
            listener(values...);
    }
    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::vector<EventBinding>& Bindings() { return bindings_; }
    const std::vector<EventBinding>& Bindings() const { return bindings_; }

private:
    std::vector<EventBinding> bindings_;
    std::vector<Listener> listeners_;
};

using Event = EventOf<>;

void CopyBindings(const std::vector<EventBinding>& from, std::vector<EventBinding>& to,
                  const RefRemap& remap);
// As a scene file lists them: target, component, operation and the fixed argument.
void WriteBindings(const std::vector<EventBinding>& bindings, DataWriter& out);

template <class... Args>
struct FieldCodec<EventOf<Args...>> {
    static void Read(EventOf<Args...>& field, DataView value, FieldReader& reader) {
        reader.ReadEvent(value, ArgumentKindOf<Args...>(), field.Bindings());
    }
    static void Write(const EventOf<Args...>& field, DataWriter& out) {
        WriteBindings(field.Bindings(), out);
    }
    static void Copy(const EventOf<Args...>& from, EventOf<Args...>& to, const RefRemap& remap) {
        CopyBindings(from.Bindings(), to.Bindings(), remap);
    }
};

}  // namespace stackfort
