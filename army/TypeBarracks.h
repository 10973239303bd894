#pragma once

#include <array>
#include <string_view>

namespace stackfort {

// The unit kind a barracks trains. Its name is part of the barracks' saved keys
// ("CapacitySoldier", "CostTank"), so the names must never change.
enum class TypeBarracks {
    MeleeSoldier = 0,
    Soldier = 1,
    Sniper = 2,
    RocketScientist = 3,
    Tank = 4,
    Hummer = 5,
    MovementTurret = 6,
    Airplane = 7,
    Helicopter = 8,
};
constexpr std::array<const char*, 9> EnumNames(TypeBarracks) {
    return {"MeleeSoldier", "Soldier",        "Sniper",   "RocketScientist", "Tank",
            "Hummer",       "MovementTurret", "Airplane", "Helicopter"};
}
constexpr std::string_view NameOf(TypeBarracks type) {
    return EnumNames(type)[static_cast<size_t>(type)];
}

}  // namespace stackfort
