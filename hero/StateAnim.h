#pragma once

#include <array>

namespace stackfort {

// Values of the animator's integer parameters "State" (units), "StateUp" and "StateDown"
// (the hero's upper body and legs).
enum class StateAnim { Idle = 0, Run = 1, Attack = 2, Mining = 3, Die = 4 };
constexpr std::array<const char*, 5> EnumNames(StateAnim) {
    return {"Idle", "Run", "Attack", "Mining", "Die"};
}

}  // namespace stackfort
