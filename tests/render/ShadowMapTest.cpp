/*
 * Checks how a directional light's shadow map is fitted to a camera's view. A sample camera yields
 * the view-projection matrix and the ground points it shows; the fit's own matrix then projects
 * those points, and the results are compared with the map's range of -1 to 1. The tests cover
 * reach, steadiness while the camera moves, and sun directions that give no usable sideways axis.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "render/ShadowMap.h"

namespace stackfort {
namespace {

glm::vec3 Project(const glm::mat4& m, glm::vec3 p) {
    const glm::vec4 clip = m * glm::vec4(p, 1.0f);
    return glm::vec3(clip) / clip.w;
}

// The game's framing: 28 m from the focus, 55 degrees down, portrait, looking north (+Z).
struct PortraitView {
    glm::vec3 focus{0.0f};
    glm::vec3 eye;
    glm::mat4 viewProjection;

    // The eye goes up and towards -Z from the focus, about 22.9 m high, so the view looks along
    // +Z.
    explicit PortraitView(glm::vec3 at) : focus(at) {
        const glm::vec3 back =
            glm::vec3(0, std::sin(glm::radians(55.0f)), -std::cos(glm::radians(55.0f))) * 28.0f;
        eye = focus + back;
        viewProjection = glm::perspectiveLH_NO(glm::radians(50.0f), 540.0f / 960.0f, 0.3f, 200.0f) *
                         glm::lookAtLH(eye, focus, glm::vec3(0, 1, 0));
    }
    // Where a corner of the screen (x, y in -1..1) meets the ground.
    glm::vec3 Ground(float x, float y) const {
        // Unprojects the corner at depths -1 and 1, the near and far planes of an _NO projection,
        // to get two points of its ray.
        const glm::mat4 inverse = glm::inverse(viewProjection);
        glm::vec4 near = inverse * glm::vec4(x, y, -1, 1), far = inverse * glm::vec4(x, y, 1, 1);
        const glm::vec3 a = glm::vec3(near) / near.w, b = glm::vec3(far) / far.w;
        // Solves for height 0 along the ray: with a.y = 20 and b.y = -60 the factor is 20 / 80 =
        // 0.25. It needs a ray that is not level.
        return a + (b - a) * (a.y / (a.y - b.y));
    }
};

// Points from the sun to the ground, so subtracting it from a point moves towards the sun.
const glm::vec3 kSun = glm::normalize(glm::vec3(-0.29f, -0.82f, 0.5f));

TEST(ShadowMap, TheFitCoversWhatTheViewShowsWithRoomTowardsTheSun) {
    const PortraitView view({4, 0, 10});
    const ShadowFit fit = ShadowMap::Fit(view.viewProjection, view.focus, kSun, 30.0f, 1024);
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1),
                                   glm::vec2(1, 1), glm::vec2(0, 0)}) {
        const glm::vec3 seen = Project(fit.viewProjection, view.Ground(corner.x, corner.y));
        EXPECT_LT(std::abs(seen.x), 0.9f) << "within the map, short of its fading rim";
        EXPECT_LT(std::abs(seen.y), 0.9f);
        EXPECT_GT(seen.z, -1.0f);
        EXPECT_LT(seen.z, 1.0f);
        // What stands between the sun and the ground there still casts into the map.
        const glm::vec3 above =
            Project(fit.viewProjection, view.Ground(corner.x, corner.y) - kSun * 20.0f);
        EXPECT_GT(above.z, -1.0f);
        EXPECT_LT(above.z, seen.z) << "nearer the sun, smaller depth";
    }
    const glm::vec3 beyond = Project(fit.viewProjection, view.focus + glm::vec3(0, 0, 80));
    EXPECT_GT(std::max(std::abs(beyond.x), std::abs(beyond.y)), 1.0f) << "out of reach";
    // A reach of 30 m gives a square 60 m wide, or about 17.1 texels per metre at 1024.
    EXPECT_GT(fit.texelsPerMetre, 1024.0f / 60.0f)
        << "finer than a square of twice the reach around the focus";
}

TEST(ShadowMap, TheFitKeepsItsSizeAndMovesInWholeTexelsWhileTheCameraGlides) {
    const PortraitView a({0, 0, 0}), b({0.13f, 0, 0.21f});
    const ShadowFit fa = ShadowMap::Fit(a.viewProjection, a.focus, kSun, 30.0f, 512);
    const ShadowFit fb = ShadowMap::Fit(b.viewProjection, b.focus, kSun, 30.0f, 512);
    EXPECT_FLOAT_EQ(fa.texelsPerMetre, fb.texelsPerMetre);
    // A world point moves across the map by whole texels.
    const glm::vec3 p{3.3f, 0.0f, -1.7f};
    // The map's range is 2 units wide, so one unit is 256 of the 512 texels.
    const glm::vec2 shift =
        (glm::vec2(Project(fa.viewProjection, p)) - glm::vec2(Project(fb.viewProjection, p))) *
        (512 * 0.5f);
    EXPECT_NEAR(shift.x, std::round(shift.x), 1e-2f);
    EXPECT_NEAR(shift.y, std::round(shift.y), 1e-2f);
    // Without this, a fit that ignored the move would pass with a shift of zero, which is whole
    // too.
    EXPECT_GT(glm::length(shift), 0.5f) << "the camera moved by more than a texel";
}

TEST(ShadowMap, ASunStraightDownOrNoDirectionStillFits) {
    const PortraitView view({0, 0, 0});
    for (const glm::vec3 sun : {glm::vec3(0, -1, 0), glm::vec3(0)}) {
        const ShadowFit fit = ShadowMap::Fit(view.viewProjection, view.focus, sun, 30.0f, 256);
        const glm::vec3 centre = Project(fit.viewProjection, view.Ground(0, 0));
        EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z));
        EXPECT_LT(std::abs(centre.x), 1.0f);
        EXPECT_LT(std::abs(centre.y), 1.0f);
        EXPECT_GT(fit.texelsPerMetre, 0.0f);
    }
}

}  // namespace
}  // namespace stackfort
