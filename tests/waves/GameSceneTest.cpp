/*
 * Checks what the real game scene shows for a given save: a fresh one, one far into the waves, one
 * with the hero's last looks, and one that is resumed. Each test writes its values into the save,
 * then loads and steps the scene, and reads the outcome from named objects and components. The
 * order matters, because the save has to be filled before the load. The helpers report a missing
 * object as a failure, so a renamed path shows up by name.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/GameComponents.h"
#include "base/BuildController.h"
#include "base/CompleteBuildingController.h"
#include "base/PartController.h"
#include "base/ResourceController.h"
#include "base/SpawnResource.h"
#include "hero/PlayerController.h"
#include "platform/animation/Animator.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/input/InputState.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/PlatformComponents.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "platform/view/Camera.h"
#include "platform/view/CameraRig.h"
#include "platform/view/Light.h"
#include "platform/view/MeshRenderer.h"
#include "tests/waves/GameSceneFixture.h"
#include "ui/OffscreenMarker.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

class GameScene : public GameSceneFixture {
protected:
    void Load() {
        LoadGame(1);
        ASSERT_TRUE(scene);
    }
    // The product is cut to whole frames: 0.5 s makes 30 and 5 s make 300.
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60)); }
    // Looks at the object's own switch and not at its parents, so something under a hidden parent
    // still counts as shown.
    bool Shown(std::string_view path) {
        GameObject* object = scene->Find(path);
        EXPECT_NE(object, nullptr) << path;
        return object && object->activeSelf();
    }
    // A missing object gives a failure and an empty text, but an object without a UiText is not
    // caught.
    std::string Text(std::string_view path) {
        GameObject* object = scene->Find(path);
        EXPECT_NE(object, nullptr) << path;
        return object ? object->GetComponent<UiText>()->text() : "";
    }
};

TEST_F(GameScene, AFreshGameStartsAtWaveOneWithTheFirstEnemyBuildingOnly) {
    Load();
    Seconds(5.0f);
    auto* waves = scene->FindObjectOfType<WaveController>();
    auto* hero = scene->FindObjectOfType<PlayerController>();
    ASSERT_NE(waves, nullptr);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(waves->NumberWave(), 1);
    EXPECT_EQ(Text("Canvas/LevelText"), "Level 1");
    EXPECT_EQ(Text("Canvas/UpperLayer/Coins/Count"), "0");
    EXPECT_EQ(Text("Canvas/UpperLayer/HealthBar/Value"), "100");
    EXPECT_TRUE(Shown("EnemyBase/EnemyBuilding0"));
    EXPECT_FALSE(Shown("EnemyBase/EnemyBuilding1"));
    EXPECT_TRUE(Shown("PlayerBase/Barracks0"));
    EXPECT_FALSE(Shown("PlayerBase/Barracks1"));
    EXPECT_TRUE(Shown("Fence")) << "no countdown before the first barracks asks for one";
    EXPECT_TRUE(Shown("Hero/Pickaxe"));
    EXPECT_TRUE(Shown("Hero/Armour0"));
    EXPECT_EQ(scene->time().targetFrameRate, 60);
    EXPECT_NEAR(scene->Find("Hero")->transform().position().y, 0.0f, 0.05f)
        << "stands on the ground";
}

TEST_F(GameScene, EveryWaveReachedHasItsBarracksAndSite) {
    save.store().SetInt("NumberWave", 40);
    save.store().SetInt("IsActiveWave", 1);
    // Set up before the load so that complaints made while loading are caught as well. Any record
    // fails the test, whatever its level.
    LogCapture log;
    Load();
    Seconds(0.5f);
    for (const auto& record : log.records()) {
        ADD_FAILURE() << "the scene lists are consistent, yet " << LogLevelName(record.level)
                      << ": " << record.source << ": " << record.message;
    }
    auto* hero = scene->FindObjectOfType<PlayerController>();
    // Nine barracks stand in the scene, and the first has no site to build, which leaves 8 beside
    // the 7 other sites.
    EXPECT_EQ(hero->BuildControllers().size(), 7u + 8u)
        << "the tutorial's sites, the first turret's and the upgrade buildings' among them, and "
           "the "
           "barracks'";
    // Wave 40 is far past the ninth building, so all nine on either side must be out.
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(Shown("PlayerBase/Barracks" + std::to_string(i)));
        EXPECT_TRUE(Shown("EnemyBase/EnemyBuilding" + std::to_string(i)));
    }
}

TEST_F(GameScene, TheHerosLooksCoverEveryStage) {
    save.store().SetInt("StageProgressionArmour", 2);
    save.store().SetInt("StageProgressionDamage", 2);
    Load();
    Seconds(0.1f);
    auto* hero = scene->FindObjectOfType<PlayerController>();
    EXPECT_TRUE(Shown("Hero/Helmet2"));
    EXPECT_TRUE(Shown("Hero/Armour2"));
    EXPECT_TRUE(Shown("Hero/Pads2"));
    EXPECT_TRUE(Shown("Hero/Weapon/Gun2"));
    EXPECT_FALSE(Shown("Hero/Hair0"));
    // Stage 2 wears the last of the looks numbered from 0. Asking for one more step must leave it
    // at 2, as there is no look 3 to show.
    hero->ChangeProgressionArmor();
    EXPECT_EQ(hero->StageProgressionArmour(), 2);
}

TEST_F(GameScene, TheMoveHintGoesAtTheFirstMoveAndStaysGoneInAResumedGame) {
    save.store().SetInt("PrivacyPolicy", 1);  // the terms were accepted at an earlier start
    Load();
    Frames(2);
    ASSERT_TRUE(Shown("Canvas/JoystickHint"));
    // The hint has to be up before this, or its absence afterwards would prove nothing.
    scene->System<InputState>().SetKeyboardStick({1.0f, 0.0f});
    Seconds(0.5f);
    EXPECT_FALSE(Shown("Canvas/JoystickHint"));
    scene->System<InputState>().SetKeyboardStick({0.0f, 0.0f});
    Frames(2);

    // The new scene gets no stick input, so only the save can tell it that the hero has moved
    // before.
    Load();  // the same save, as the next start of the game
    Frames(2);
    EXPECT_FALSE(Shown("Canvas/JoystickHint"));
}

}  // namespace
}  // namespace stackfort
