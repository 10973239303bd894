/*
 * Exposes the primitive's fields to scene data and ties its place in VisualRegistry to being
 * enabled. The registry stores a pointer, so colour or size changes need no new registration.
 */
#include "platform/view/MeshRenderer.h"

#include "platform/core/Scene.h"
#include "platform/view/VisualRegistry.h"

namespace stackfort {

void MeshRenderer::Declare(Declaration<MeshRenderer>& d) {
    d.Field("shape", &MeshRenderer::shape)
        .Field("size", &MeshRenderer::size)
        .Min(0)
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
