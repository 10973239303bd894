/*
 * Turns a canvas's settings into a scale factor, a size in canvas units, a matrix to world space
 * and an ordered list of elements to draw. The screen size comes from the scene's UiSystem, with
 * which the canvas registers while enabled. In screen space the size and the matrix both derive
 * from the scale factor, so they stay consistent; in world space the factor is 1 and the size is
 * the reference resolution.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiSystem.h"

namespace stackfort {

void Canvas::Declare(Declaration<Canvas>& d) {
    d.Field("renderMode", &Canvas::renderMode)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Min(0)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Range(0, 1)
        .Field("sortOrder", &Canvas::sortOrder);
}

glm::vec2 Canvas::ScreenSize() const {
    const auto* ui = scene().FindSystem<UiSystem>();
    return ui ? ui->screenSize() : UiSystem::kDefaultScreenSize;
}

float Canvas::scaleFactor() const {
    if (renderMode == CanvasRenderMode::WorldSpace) return 1.0f;
    // Both sides are divided by below, so a zero reference falls back to one pixel per unit.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    // Blending the logarithms keeps a canvas that matches halfway equally wrong in both
    // directions, rather than favouring the larger ratio.
    const glm::vec2 screen = ScreenSize();
    const float widthLog = std::log2(screen.x / referenceResolution.x);
    const float heightLog = std::log2(screen.y / referenceResolution.y);
    // With a 1080x1920 reference, a 2160x1920 screen and a match of 0.5, the logs are 1 and 0, the
    // blend is 0.5 and the factor is about 1.41.
    return std::exp2(math::Lerp(widthLog, heightLog, matchWidthOrHeight));
}

glm::vec2 Canvas::size() const {
    if (renderMode == CanvasRenderMode::WorldSpace) return referenceResolution;
    return ScreenSize() / scaleFactor();
}

glm::mat4 Canvas::CanvasToWorld() const {
    if (renderMode == CanvasRenderMode::ScreenSpace) {
        return glm::scale(glm::mat4(1.0f), glm::vec3(scaleFactor(), scaleFactor(), 1.0f));
    }
    // The shift is applied before the object's own matrix, so it is in canvas units and puts the
    // canvas's centre at the object's origin.
    return glm::translate(transform().localToWorldMatrix(), glm::vec3(-size() * 0.5f, 0.0f));
}

WorldSphere Canvas::WorldBound() const {
    // Each parent maps the sphere's centre exactly and can stretch its radius by no more than
    // its largest scale.
    WorldSphere sphere{glm::vec3(0.0f), 0.5f * glm::length(size())};
    for (const Transform* t = &transform(); t; t = t->parent()) {
        const glm::vec3 scale = t->localScale();
        sphere.centre = t->localPosition() + t->localRotation() * (scale * sphere.centre);
        // Absolute values keep the radius positive under a mirroring scale.
        sphere.radius *= std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    }
    return sphere;
}

namespace {

void CollectGraphics(const GameObject& object, std::vector<UiGraphic*>& out) {
    for (const auto& component : object.components()) {
        auto* graphic = dynamic_cast<UiGraphic*>(component.get());
        if (graphic && graphic->enabled()) out.push_back(graphic);
    }
    for (const Transform* child : object.transform().children()) {
        const GameObject& next = child->gameObject();
        // Skipping a child drops its whole subtree. The starting object is not tested here, since
        // it carries a canvas itself; the caller checks that it is active.
        if (!next.activeInHierarchy() || next.GetComponent<Canvas>()) continue;
        CollectGraphics(next, out);
    }
}

}  // namespace

std::vector<UiGraphic*> Canvas::GraphicsInDrawOrder() const {
    std::vector<UiGraphic*> graphics;
    AppendGraphicsInDrawOrder(graphics);
    return graphics;
}

void Canvas::AppendGraphicsInDrawOrder(std::vector<UiGraphic*>& out) const {
    if (gameObject().activeInHierarchy()) CollectGraphics(gameObject(), out);
}

void Canvas::OnEnable() {
    scene().System<UiSystem>().Register(*this);
}

void Canvas::OnDisable() {
    if (auto* ui = scene().FindSystem<UiSystem>()) ui->Unregister(*this);
}

}  // namespace stackfort
