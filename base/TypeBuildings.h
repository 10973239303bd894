#pragma once

#include <array>

namespace stackfort {

// The side a building belongs to. Units number their sides the other way round (TypeBot).
enum class TypeBuildings { Player = 0, Enemy = 1 };
constexpr std::array<const char*, 2> EnumNames(TypeBuildings) {
    return {"Player", "Enemy"};
}

}  // namespace stackfort
