/*
 * Runs, copies and writes out the bindings that link an event to operations on target objects.
 * InvokeBindings passes each operation either the binding's own fixed argument or the value the
 * event was raised with. CopyBindings redirects targets through a remap, and WriteBindings turns
 * the list into records through a DataWriter.
 */
#include "platform/core/Event.h"

#include "platform/core/GameObject.h"

namespace stackfort {

void InvokeBindings(const std::vector<EventBinding>& bindings, const Value& value) {
    // A listener may rebind the event it is called from: work on a copy.
    const std::vector<EventBinding> calls = bindings;
    // Because of the copy, bindings added or removed by a listener take effect at the next
    // invocation, not in this one.
    for (const auto& binding : calls) {
        // The target is resolved just before its own call, not when the copy is made, so the check
        // reflects what earlier listeners did.
        Object* target = binding.target.get();
        if (!target || !binding.operation) continue;
        const Value& argument = binding.fixedArgument ? binding.argument : value;
        // An operation that takes no argument accepts whatever the event sends, so it can be bound
        // to an event of any value kind.
        if (binding.operation->argument != ValueKind::None &&
            KindOf(argument) != binding.operation->argument) {
            continue;  // checked when the scene loads; a code-built binding may still be wrong
        }
        binding.operation->call(*target, argument);
    }
}

void CopyBindings(const std::vector<EventBinding>& from, std::vector<EventBinding>& to,
                  const RefRemap& remap) {
    // Everything is copied first, then the targets are replaced in the copy; from keeps its own.
    to = from;
    for (auto& binding : to)
        binding.target = remap.Map(binding.target.get());
}

namespace {

// Picks the writer call by the exact type held, so true is written as a truth value and not as the
// integer 1. A type not named here falls to the last branch, which needs a get() that
// WriteReference accepts.
void WriteArgument(const Value& argument, DataWriter& out) {
    std::visit(
        [&out](const auto& value) {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                out.Null();
            } else if constexpr (std::is_same_v<V, int>) {
                out.Integer(value);
            } else if constexpr (std::is_same_v<V, float>) {
                out.Number(value);
            } else if constexpr (std::is_same_v<V, bool>) {
                out.Bool(value);
            } else if constexpr (std::is_same_v<V, std::string>) {
                out.Text(value);
            } else if constexpr (std::is_same_v<V, glm::vec2>) {
                FieldCodec<glm::vec2>::Write(value, out);
            } else if constexpr (std::is_same_v<V, glm::vec3>) {
                FieldCodec<glm::vec3>::Write(value, out);
            } else {
                WriteReference(value.get(), out);
            }
        },
        argument);
}

}  // namespace

void WriteBindings(const std::vector<EventBinding>& bindings, DataWriter& out) {
    out.BeginList();
    for (const auto& binding : bindings) {
        out.BeginRecord();
        out.Key("target");
        WriteReference(binding.target.get(), out);
        // The cast yields null for a null target or one that is not a component, and the key is
        // then left out.
        if (const auto* component = dynamic_cast<const Component*>(binding.target.get())) {
            out.Key("component");
            out.Text(component->type().Name());
        }
        out.Key("operation");
        out.Text(binding.operation ? binding.operation->name : std::string());
        // Leaving out the key marks a binding that forwards the event's value; a fixed but empty
        // argument is still written, as null.
        if (binding.fixedArgument) {
            out.Key("arg");
            WriteArgument(binding.argument, out);
        }
        out.EndRecord();
    }
    out.EndList();
}

}  // namespace stackfort
