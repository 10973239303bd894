#include <gtest/gtest.h>

#include "render/Screenshot.h"
#include "render/ShadowMap.h"

namespace stackfort {
namespace {

TEST(ScreenshotSchedule, EachShotIsTakenOnceAtTheFirstFrameThatReachesItsTime) {
    ScreenshotSchedule schedule(
        {{"late.png", 2.0}, {"early.png", 0.5}, {"same.png", 0.5}, {"start.png", 0.0}});
    EXPECT_EQ(schedule.Due(0.0), (std::vector<std::filesystem::path>{"start.png"}));
    EXPECT_TRUE(schedule.Due(0.49).empty());
    EXPECT_EQ(schedule.Due(0.51), (std::vector<std::filesystem::path>{"early.png", "same.png"}));
    EXPECT_TRUE(schedule.Due(1.0).empty()) << "not again";
    EXPECT_EQ(schedule.Due(10.0), (std::vector<std::filesystem::path>{"late.png"}));
    EXPECT_TRUE(schedule.Due(20.0).empty());
}

TEST(ScreenshotSchedule, AFrameThatSkipsPastSeveralTimesTakesThemAll) {
    ScreenshotSchedule schedule({{"a.png", 1.0}, {"b.png", 1.1}});
    EXPECT_EQ(schedule.Due(1.5), (std::vector<std::filesystem::path>{"a.png", "b.png"}));
}

glm::vec3 Project(const glm::mat4& m, glm::vec3 p) {
    const glm::vec4 clip = m * glm::vec4(p, 1.0f);
    return glm::vec3(clip) / clip.w;
}

TEST(ShadowMap, FitCentresTheFocusAndCoversHalfSizeAroundIt) {
    const glm::vec3 direction = glm::normalize(glm::vec3(0.3f, -1.0f, 0.4f));
    const glm::vec3 focus{12.0f, 0.0f, -7.0f};
    const glm::mat4 fit = ShadowMap::Fit(focus, direction, 20.0f, 1024);
    const glm::vec3 centre = Project(fit, focus);
    const float texel = 2.0f / 1024.0f;
    EXPECT_LE(std::abs(centre.x), texel);
    EXPECT_LE(std::abs(centre.y), texel);
    EXPECT_GT(centre.z, -1.0f);
    EXPECT_LT(centre.z, 1.0f);
    // Points up the light's path are nearer the light (smaller depth).
    EXPECT_LT(Project(fit, focus - direction * 5.0f).z, centre.z);
    // A point 20 m away across the light's view lands on the square's edge.
    const glm::vec3 across = glm::normalize(glm::cross(direction, glm::vec3(0, 1, 0)));
    EXPECT_NEAR(std::abs(Project(fit, focus + across * 20.0f).x), 1.0f, 2 * texel);
}

TEST(ShadowMap, TheSquareMovesInWholeTexels) {
    const glm::vec3 direction{0.0f, -1.0f, 0.0f};  // straight down still works
    const glm::mat4 a = ShadowMap::Fit({0, 0, 0}, direction, 16.0f, 512);
    const glm::mat4 b = ShadowMap::Fit({0.13f, 0, 0.21f}, direction, 16.0f, 512);
    // A world point moves across the map by whole texels when the focus glides.
    const float texelsPerUnit = 512 * 0.5f;
    const glm::vec3 p{3.3f, 0.0f, -1.7f};
    const glm::vec2 shift = (glm::vec2(Project(a, p)) - glm::vec2(Project(b, p))) * texelsPerUnit;
    EXPECT_NEAR(shift.x, std::round(shift.x), 1e-2f);
    EXPECT_NEAR(shift.y, std::round(shift.y), 1e-2f);
    EXPECT_GT(glm::length(shift), 0.5f) << "the focus moved by more than a texel";
}

}  // namespace
}  // namespace stackfort
