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
        return *this;
    }
    const TypeInfo* Find(std::string_view name) const {
        auto found = types_.find(std::string(name));
        return found == types_.end() ? nullptr : found->second;
    }
    const std::map<std::string, const TypeInfo*>& types() const { return types_; }

private:
    std::map<std::string, const TypeInfo*> types_;
};

}  // namespace stackfort
