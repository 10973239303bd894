/*
 * Registers the melee soldier with the settings inherited from BotController.
 */
#include "army/MeleeSoldierController.h"

namespace stackfort {

void MeleeSoldierController::Declare(Declaration<MeleeSoldierController>& d) {
    d.Base<BotController>();
}

}  // namespace stackfort
