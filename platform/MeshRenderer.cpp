/*
 * Declares a mesh's shape, size, colour and shadow flag as fields, and lists the component in the
 * scene's VisualRegistry from OnEnable until OnDisable, which must stay a matching pair.
 */
#include "platform/MeshRenderer.h"

#include "platform/Scene.h"
#include "platform/VisualRegistry.h"

namespace stackfort {

void MeshRenderer::Declare(Declaration<MeshRenderer>& d) {
    d.Field("shape", &MeshRenderer::shape)
        .Field("size", &MeshRenderer::size)
        .Field("colour", &MeshRenderer::colour)
        .Field("castShadows", &MeshRenderer::castShadows);
}

void MeshRenderer::OnEnable() {
    scene().System<VisualRegistry>().Add(*this);
}

void MeshRenderer::OnDisable() {
    scene().System<VisualRegistry>().Remove(*this);
}

}  // namespace stackfort
