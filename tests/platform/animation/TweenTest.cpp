/*
 * Steps a scene by hand in frames of 0.1 s and checks how far a tween has brought its object's
 * position and a canvas group's alpha. The fixture sets up a move of one unit in y over one second
 * with a fade from 1 to 0, and each test runs frames and then reads the results.
 */
#include "platform/animation/Tween.h"

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/CanvasGroup.h"

namespace stackfort {
namespace {

constexpr float kFrame = 0.1f;

struct TweenFixture : ::testing::Test {
    Scene scene;
    // These references point into scene, so scene must stay declared above them: members are
    // initialised in order of declaration.
    GameObject& text = scene.CreateObject("Text");
    CanvasGroup& group = text.AddComponent<CanvasGroup>();
    Tween& tween = text.AddComponent<Tween>();

    TweenFixture() {
        text.transform().SetLocalPosition({1, 2, 3});
        tween.move = {0, 1, 0};
        tween.duration = 1.0f;
        tween.fromAlpha = 1.0f;
        tween.toAlpha = 0.0f;
        tween.group = &group;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene.Step(kFrame);
    }
};

TEST_F(TweenFixture, MovesAndFadesOverItsDurationThenHolds) {
    Frames(1);  // the first frame starts it; scaled time has run one frame
    Frames(4);
    // Five frames of 0.1 s are half the duration: y = 2 + 0.5 * 1 = 2.5.
    EXPECT_NEAR(text.transform().localPosition().y, 2.5f, 1e-4f);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-4f);
    Frames(10);
    EXPECT_NEAR(text.transform().localPosition().y, 3.0f, 1e-4f);
    EXPECT_NEAR(text.transform().localPosition().x, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
    EXPECT_FLOAT_EQ(tween.Progress(), 1.0f);
}

TEST_F(TweenFixture, StandsStillWhileTimeIsFrozenAndStartsAgainWhenReenabled) {
    Frames(3);
    scene.time().timeScale = 0.0f;
    const float frozenAt = text.transform().localPosition().y;
    Frames(5);
    EXPECT_FLOAT_EQ(text.transform().localPosition().y, frozenAt);
    scene.time().timeScale = 1.0f;
    tween.SetEnabled(false);
    // Moved while disabled, so the second run has a new start: it ends at 0 + 1 = 1, not at 3.
    text.transform().SetLocalPosition({0, 0, 0});
    tween.SetEnabled(true);
    // Enabling alone restores fromAlpha; no frame has run yet.
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    Frames(15);
    EXPECT_NEAR(text.transform().localPosition().y, 1.0f, 1e-4f) << "from where it was re-enabled";
}

}  // namespace
}  // namespace stackfort
