/*
 * Defines the optional argument an operation called by name can carry, and a tag for its type.
 * KindOf reads the tag from a live value, while ValueKindOf and ArgumentKindOf derive it from C++
 * types at compile time, so both sides speak the same enum.
 */
#pragma once

#include <string>
#include <variant>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Object.h"

namespace stackfort {

class GameObject;

// The argument an operation called by name takes: none, or one of these.
using Value = std::variant<std::monostate, int, float, bool, std::string, glm::vec2, glm::vec3,
                           Ref<GameObject>>;

// The order must mirror the alternatives of Value, because KindOf casts the variant's index
// straight to this enum: a float sits at index 2, which is Float.
enum class ValueKind { None, Int, Float, Bool, String, Vec2, Vec3, Object };

const char* ValueKindName(ValueKind kind);
inline ValueKind KindOf(const Value& value) {
    return static_cast<ValueKind>(value.index());
}

// Const and references are stripped first, so const std::string& maps to String. Otherwise the
// match is exact: double fails to compile.
template <class T>
constexpr ValueKind ValueKindOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, void>)
        return ValueKind::None;
    else if constexpr (std::is_same_v<U, int>)
        return ValueKind::Int;
    else if constexpr (std::is_same_v<U, float>)
        return ValueKind::Float;
    else if constexpr (std::is_same_v<U, bool>)
        return ValueKind::Bool;
    else if constexpr (std::is_same_v<U, std::string>)
        return ValueKind::String;
    else if constexpr (std::is_same_v<U, glm::vec2>)
        return ValueKind::Vec2;
    else if constexpr (std::is_same_v<U, glm::vec3>)
        return ValueKind::Vec3;
    else if constexpr (std::is_same_v<U, Ref<GameObject>> || std::is_same_v<U, GameObject*>)
        return ValueKind::Object;
    else
        static_assert(sizeof(U) == 0, "unsupported operation argument type");
}

// The kind an operation or event of these parameters takes: none, or its one argument's.
template <class... Args>
constexpr ValueKind ArgumentKindOf() {
    static_assert(sizeof...(Args) <= 1, "at most one argument");
    if constexpr (sizeof...(Args) == 0)
        return ValueKind::None;
    else
        return ValueKindOf<Args...>();
}

}  // namespace stackfort
