#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/core/Assert.h"
#include "platform/core/TypeInfo.h"

namespace stackfort {

// The component types a scene file may name, by their declared type name.
class ComponentRegistry {
public:
    template <class T>
    ComponentRegistry& Add() {
        const TypeInfo& type = TypeInfo::Of<T>();
        // Scene files name types by their declared name: two types under one would shadow.
        STACKFORT_ASSERT(!types_.contains(type.Name()) || types_.at(type.Name()) == &type,
                         "two component types are declared as {}", type.Name());
        types_[type.Name()] = &type;
        for (const TypeInfo* base = type.Base(); base; base = base->Base())
            bases_[base->Name()] = base;
        return *this;
    }
    // A type that scene objects may carry.
    const TypeInfo* Find(std::string_view name) const { return Lookup(types_, name); }
    // A kind of component a binding may name: a type added here, or a base of one.
    const TypeInfo* FindKind(std::string_view name) const {
        const TypeInfo* found = Find(name);
        return found ? found : Lookup(bases_, name);
    }

private:
    using Types = std::map<std::string, const TypeInfo*, std::less<>>;
    static const TypeInfo* Lookup(const Types& types, std::string_view name) {
        auto found = types.find(name);
        return found == types.end() ? nullptr : found->second;
    }

    Types types_;
    Types bases_;
};

}  // namespace stackfort
