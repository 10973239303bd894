#pragma once

#include <array>

namespace stackfort {

// The side a combat unit fights for. Buildings number their sides the other way round
// (TypeBuildings), so the two are never converted by value.
enum class TypeBot { Enemy = 0, Player = 1 };
constexpr std::array<const char*, 2> EnumNames(TypeBot) {
    return {"Enemy", "Player"};
}

}  // namespace stackfort
