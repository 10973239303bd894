#pragma once

// A melee soldier: a unit like any other, as its own component type so that scenes can name
// melee soldiers apart.

#include "army/BotController.h"

namespace stackfort {

class MeleeSoldierController : public BotController {
public:
    static constexpr std::string_view kTypeName = "MeleeSoldierController";
    static void Declare(Declaration<MeleeSoldierController>& d);
};

}  // namespace stackfort
