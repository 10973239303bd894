#include "platform/core/Event.h"

namespace stackfort {

void InvokeBindings(const std::vector<EventBinding>& bindings, const Value& value) {
    // A listener may rebind the event it is called from: work on a copy.
    const std::vector<EventBinding> calls = bindings;
    for (const auto& binding : calls) {
        Object* target = binding.target.get();
        if (!target || !binding.operation) continue;
        const Value& argument = binding.fixedArgument ? binding.argument : value;
        if (binding.operation->argument != ValueKind::None &&
            KindOf(argument) != binding.operation->argument) {
            continue;  // checked when the scene loads; a code-built binding may still be wrong
        }
        binding.operation->call(*target, argument);
    }
}

void CopyBindings(const std::vector<EventBinding>& from, std::vector<EventBinding>& to,
                  const RefRemap& remap) {
    to = from;
    for (auto& binding : to)
        binding.target = remap.Map(binding.target.get());
}

}  // namespace stackfort
