/*
 * Declares the outline colour and lists the component in VisualRegistry from OnEnable until
 * OnDisable, through the overloads for Silhouette.
 */
#include "platform/view/Silhouette.h"

#include "platform/core/Scene.h"
#include "platform/view/VisualRegistry.h"

namespace stackfort {

void Silhouette::Declare(Declaration<Silhouette>& d) {
    d.Field("colour", &Silhouette::colour);
}

void Silhouette::OnEnable() {
    scene().System<VisualRegistry>().Add(*this);
}

void Silhouette::OnDisable() {
    scene().System<VisualRegistry>().Remove(*this);
}

}  // namespace stackfort
