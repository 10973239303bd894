#include "platform/view/Light.h"

#include "platform/core/Scene.h"
#include "platform/view/VisualRegistry.h"

namespace stackfort {

void Light::Declare(Declaration<Light>& d) {
    d.Field("colour", &Light::colour)
        .Field("intensity", &Light::intensity)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("shadowDistance", &Light::shadowDistance)
        .Field("ambientSky", &Light::ambientSky)
        .Field("ambientGround", &Light::ambientGround)
        .Field("skyZenith", &Light::skyZenith)
        .Field("skyHorizon", &Light::skyHorizon)
        .Field("fogStart", &Light::fogStart)
        .Field("fogEnd", &Light::fogEnd);
}

void Light::OnEnable() {
    scene().System<VisualRegistry>().Add(*this);
}

void Light::OnDisable() {
    scene().System<VisualRegistry>().Remove(*this);
}

}  // namespace stackfort
