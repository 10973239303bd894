/*
 * Declares the light's scene data with its limits and keeps the light listed in VisualRegistry
 * while enabled.
 */
#include "platform/view/Light.h"

#include "platform/core/Scene.h"
#include "platform/view/VisualRegistry.h"

namespace stackfort {

void Light::Declare(Declaration<Light>& d) {
    d.Field("colour", &Light::colour)
        .Field("intensity", &Light::intensity)
        .Min(0)
        .Field("shadowStrength", &Light::shadowStrength)
        .Range(0, 1)
        .Field("shadowDistance", &Light::shadowDistance)
        .Min(0)
        .Field("ambientSky", &Light::ambientSky)
        .Field("ambientGround", &Light::ambientGround)
        .Field("skyZenith", &Light::skyZenith)
        .Field("skyHorizon", &Light::skyHorizon)
        .Field("fogStart", &Light::fogStart)
        .Min(0)
        .Field("fogEnd", &Light::fogEnd)
        .Min(0);
}

void Light::OnEnable() {
    // The registry appends, and its light() returns the front entry, so enabling order decides
    // which light is the sun. A light disabled and enabled again goes behind the others.
    scene().System<VisualRegistry>().Add(*this);
}

void Light::OnDisable() {
    scene().System<VisualRegistry>().Remove(*this);
}

}  // namespace stackfort
