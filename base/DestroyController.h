#pragma once

// A short-lived effect (an explosion, an upgrade flash) that plays its sound once as it appears
// and removes itself after its lifetime. Whoever copies the template never tracks it.

#include "platform/core/Component.h"

namespace stackfort {

class AudioSource;

class DestroyController : public Component {
public:
    static constexpr std::string_view kTypeName = "DestroyController";
    static void Declare(Declaration<DestroyController>& d);

    void Start() override;

private:
    Routine DestroyCoroutine();

    // Scene-configured.
    float cooldownDestroy = 1.0f;
    Ref<AudioSource> audioSourceExplosion;
};

}  // namespace stackfort
