/*
 * Checks what the player sees and hears when a node breaks or a site completes: a burst at the
 * right place for the right time, and a sound if sound is enabled. The tests count live bursts in
 * the scene's visual registry, so a hidden template that registered itself would show up as an
 * extra one. Each scene gets its own save, filled before loading, which picks the site's state and
 * the sound setting.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "platform/audio/AudioSource.h"
#include "platform/view/BurstEffect.h"
#include "platform/view/VisualRegistry.h"
#include "tests/base/BaseTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

// The template's burst lasts this long and sits this high above the place it is left at.
constexpr float kBurstDuration = 0.5f;
// Bursts are compared with the place plus this offset, so a node or site at height 0 has its burst
// at height 1.
constexpr glm::vec3 kBurstOffset{0, 1, 0};

// Feedback is switched on, and nodes give no pieces when they break, so the units a site receives
// come from the tests' own calls.
BaseTestLayout FeedbackLayout() {
    BaseTestLayout layout;
    layout.feedback = true;
    layout.piecesPerNode = 0;
    return layout;
}

// The list holds plain pointers to live effects, so fetch it again after stepping instead of
// keeping an element from an earlier frame.
const std::vector<BurstEffect*>& Bursts(BaseTestScene& game) {
    return game.scene().System<VisualRegistry>().bursts();
}

// Steps until the burst count changes from `before`; the time that took.
double SecondsUntilCountLeaves(BaseTestScene& game, size_t before, float limit) {
    // If the count never changes, the result is simply about `limit`, so callers must check the
    // count as well.
    const double start = game.Time();
    game.StepUntil([&] { return Bursts(game).size() != before; }, limit);
    return game.Time() - start;
}

TEST(Feedback, ABrokenNodeLeavesOneBurstAtItsPlaceThatIsGoneAfterItsTime) {
    TempSave save;
    BaseTestScene game(save.get(), FeedbackLayout());
    game.Frames(1);
    ASSERT_TRUE(Bursts(game).empty()) << "the template's burst is never drawn";
    // Taken while the rock still stands, as the burst is compared with the place where it was
    // broken.
    const glm::vec3 rock = game.Object("Field/Node0/Rock").transform().position();
    game.PlaceHeroAtNode(0);
    ASSERT_TRUE(game.StepUntil([&] { return !game.NodeStanding(0); }, 1.0f));
    ASSERT_EQ(Bursts(game).size(), 1u);
    EXPECT_LT(glm::distance(Bursts(game).front()->transform().position(), rock + kBurstOffset),
              1e-4f);

    const double lived = SecondsUntilCountLeaves(game, 1, 2.0f);
    EXPECT_TRUE(Bursts(game).empty());
    // Creation and removal both fall on whole frames, hence the tolerance of two.
    EXPECT_NEAR(lived, kBurstDuration, 2 * BaseTestScene::kFrame);
}

struct CompletionCase {
    const char* name;
    int savedState;  // the site's state when the last unit arrives
    size_t bursts;
};

class CompletionFeedback : public ::testing::TestWithParam<CompletionCase> {};

// The three units are the site's full count. Completion itself is checked first, so a missing
// burst cannot be mistaken for a site that never finished.
TEST_P(CompletionFeedback, OnlyANewBuildingLeavesABurstAtItsSite) {
    const CompletionCase c = GetParam();
    TempSave save;
    save.store().SetInt("SiteA", c.savedState);
    BaseTestScene game(save.get(), FeedbackLayout());
    game.Frames(1);
    for (int unit = 0; unit < 3; ++unit)
        game.site().GetResource();
    // The margin after the delay must stay well under the burst's 0.5 seconds, or the burst would
    // be gone before it is counted.
    game.Seconds(BuildController::kCompletionDelay + 0.05f);
    ASSERT_FALSE(game.Shown("SiteA"));
    ASSERT_EQ(Bursts(game).size(), c.bursts);
    // With no burst expected the list is empty, and reading its front would be undefined.
    if (c.bursts == 0) return;
    const glm::vec3 site = game.Object("SiteA").transform().position();
    EXPECT_LT(glm::distance(Bursts(game).front()->transform().position(), site + kBurstOffset),
              1e-4f);
    game.Seconds(kBurstDuration);
    EXPECT_TRUE(Bursts(game).empty());
}

INSTANTIATE_TEST_SUITE_P(States, CompletionFeedback,
                         ::testing::Values(CompletionCase{"NewBuilding", 0, 1},
                                           CompletionCase{"RebuiltAfterItFell", 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A building restored from the save has not just been completed, so loading must not replay its
// effect. The building's presence is asserted first, to give the empty list a meaning.
TEST(Feedback, ABuildingStandingAtLoadLeavesNoBurst) {
    TempSave save;
    save.store().SetInt("SiteA", BuildController::kBuilt);
    BaseTestScene game(save.get(), FeedbackLayout());
    game.Frames(2);
    ASSERT_TRUE(game.Shown("BuildingA"));
    EXPECT_TRUE(Bursts(game).empty());
}

class FeedbackSound : public ::testing::TestWithParam<int> {};

// The setting is saved before loading. Both sounds are checked right after their event, while the
// burst is expected with either setting.
TEST_P(FeedbackSound, BreakingAndCompletingAreHeardOnlyWithSoundOn) {
    const int soundEnable = GetParam();
    TempSave save;
    save.store().SetInt("SoundEnable", soundEnable);
    BaseTestScene game(save.get(), FeedbackLayout());
    game.Frames(1);
    AudioSource& mining = *game.Object("Sounds/Mining").GetComponent<AudioSource>();
    AudioSource& complete = *game.Object("Sounds/Complete").GetComponent<AudioSource>();

    game.PlaceHeroAtNode(0);
    ASSERT_TRUE(game.StepUntil([&] { return !game.NodeStanding(0); }, 1.0f));
    EXPECT_EQ(mining.isPlaying(), soundEnable == 1);
    EXPECT_EQ(Bursts(game).size(), 1u) << "the burst shows whatever the sound";

    for (int unit = 0; unit < 3; ++unit)
        game.site().GetResource();
    // Stepping ends on the frame the site disappears, so the sound is read as it starts and not
    // after it may have run out. The assertion below catches a timeout.
    game.StepUntil([&] { return !game.Shown("SiteA"); }, BuildController::kCompletionDelay + 0.1f);
    ASSERT_FALSE(game.Shown("SiteA"));
    EXPECT_EQ(complete.isPlaying(), soundEnable == 1);
}

INSTANTIATE_TEST_SUITE_P(SoundEnable, FeedbackSound, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace stackfort
