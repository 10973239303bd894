#pragma once

// A melee unit's weapon: the blow lands `delayAttack` seconds after the swing starts, wherever
// the target has gone by then. Several blows may be pending at once.

#include "platform/core/Component.h"

namespace stackfort {

class WeaponController : public Component {
public:
    static constexpr std::string_view kTypeName = "WeaponController";
    static void Declare(Declaration<WeaponController>& d);

    void Attack(GameObject& target);
    Routine DelayAttack(Ref<GameObject> target);

    int Damage() const { return damage; }

private:
    // Scene-configured.
    int damage = 1;
    float delayAttack = 0.3f;
    Ref<GameObject> damageTextPrefab;
};

}  // namespace stackfort
