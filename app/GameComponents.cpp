/*
 * Ties the game's own types to the platform's scene loading and sums up a running scene in one
 * line of text. Component types go into a registry, sections and reserved save keys into a loader;
 * LoadScene builds both for a single load, creates the world services and then reads the file.
 * DescribeProgress queries the scene for the wave cycle, the hero and the save, and leaves out
 * what it does not find. Its helpers return fragments to be joined, so their separators matter.
 */
#include "app/GameComponents.h"

#include <fmt/format.h>

#include "app/DemoTicker.h"
#include "army/BarracksController.h"
#include "army/BotController.h"
#include "army/FollowerController.h"
#include "army/MeleeSoldierController.h"
#include "army/PointsUnitsController.h"
#include "army/ProjectileController.h"
#include "army/WeaponController.h"
#include "base/BuildController.h"
#include "base/CompleteBuildingController.h"
#include "base/DestroyController.h"
#include "base/ExchangerController.h"
#include "base/HospitalController.h"
#include "base/LevelingPlayerBuildController.h"
#include "base/MainBuildController.h"
#include "base/MineController.h"
#include "base/PartController.h"
#include "base/ResourceController.h"
#include "base/SpawnResource.h"
#include "base/TurretController.h"
#include "hero/CameraController.h"
#include "hero/MovementPlayer.h"
#include "hero/PlayerController.h"
#include "hero/ShotController.h"
#include "hero/TouchDynamicJoystick.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Scene.h"
#include "platform/scene/PlatformComponents.h"
#include "platform/scene/SceneLoader.h"
#include "platform/store/SaveStore.h"
#include "progress/Keys.h"
#include "services/AdsController.h"
#include "services/AnalyticsStartController.h"
#include "services/AppEvents.h"
#include "services/CheatsController.h"
#include "services/ConsentController.h"
#include "services/IDFAController.h"
#include "services/PrivacyPoliceController.h"
#include "services/QuorvelStatsController.h"
#include "services/RateUsController.h"
#include "ui/OffscreenMarker.h"
#include "ui/SettingsController.h"
#include "ui/SoundControllerButton.h"
#include "ui/SoundManager.h"
#include "ui/TextController.h"
#include "ui/VibrationController.h"
#include "waves/PauseController.h"
#include "waves/PopUpControllers.h"
#include "waves/Trigger.h"
#include "waves/WaveController.h"
#include "waves/WaveTriggerController.h"

namespace stackfort {

// The platform's types go in first, then the game's. A new component type needs its line here
// before a scene file can name it.
void RegisterComponents(ComponentRegistry& registry) {
    RegisterPlatformComponents(registry);
    registry.Add<DemoTicker>();
    registry.Add<WaveController>();
    registry.Add<Trigger>();
    registry.Add<PauseController>();
    registry.Add<PopUpControllers>();
    registry.Add<WaveTriggerController>();
    registry.Add<PlayerController>();
    registry.Add<ResourceController>();
    registry.Add<SpawnResource>();
    registry.Add<BuildController>();
    registry.Add<PartController>();
    registry.Add<CompleteBuildingController>();
    registry.Add<MineController>();
    registry.Add<ExchangerController>();
    registry.Add<HospitalController>();
    registry.Add<LevelingPlayerBuildController>();
    registry.Add<MainBuildController>();
    registry.Add<DestroyController>();
    registry.Add<TurretController>();
    registry.Add<TouchDynamicJoystick>();
    registry.Add<MovementPlayer>();
    registry.Add<ShotController>();
    registry.Add<CameraController>();
    registry.Add<OffscreenMarker>();
    registry.Add<TextController>();
    registry.Add<IDFAController>();
    registry.Add<AdsController>();
    registry.Add<AppEvents>();
    registry.Add<AnalyticsStartController>();
    registry.Add<QuorvelStatsController>();
    registry.Add<RateUsController>();
    registry.Add<PrivacyPoliceController>();
    registry.Add<ConsentController>();
    registry.Add<CheatsController>();
    registry.Add<SettingsController>();
    registry.Add<SoundControllerButton>();
    registry.Add<VibrationController>();
    registry.Add<SoundManager>();
    registry.Add<BotController>();
    registry.Add<MeleeSoldierController>();
    registry.Add<PointsUnitsController>();
    registry.Add<FollowerController>();
    registry.Add<WeaponController>();
    registry.Add<ProjectileController>();
    registry.Add<BarracksController>();
}

void RegisterSections(SceneLoader& loader) {
    RegisterPlatformSections(loader);
    std::vector<std::string> fixedKeys;
    for (const KeyEntry& key : keys::kAll) {
        // A pattern with {0} has a slot to fill in and so is not itself a key; just the patterns
        // that are complete as they stand are reserved.
        if (key.pattern.find("{0}") == std::string_view::npos) fixedKeys.emplace_back(key.pattern);
    }
    loader.ReserveSaveKeyNames(std::move(fixedKeys));
}

// Registry and loader live for this call alone, and the registry is declared first so that it
// outlasts the loader that was given it. Templates are found relative to the scene file:
// scenes/game.json takes them from scenes/templates.
bool LoadScene(Scene& scene, const std::filesystem::path& file, std::vector<std::string>& errors) {
    ComponentRegistry registry;
    RegisterComponents(registry);
    // The world services come before the file is read, because sections such as physics belong to
    // them.
    CreateWorldSystems(scene);
    SceneLoader loader(registry, file.parent_path() / "templates");
    RegisterSections(loader);
    const bool loaded = loader.LoadFile(scene, file);
    // Taken on success as well, so whatever the caller's vector held before is replaced.
    errors = loader.errors();
    return loaded;
}

namespace {

// Where the wave cycle stands: "countdown 12.3 s", "battle", both, a countdown held (paused or
// cut off by a defeat), or waiting for the first barracks.
std::string DescribeWaveCycle(const WaveController& waves) {
    // A battle and a countdown can overlap: with both on and the timer stopped at 4, the text is
    // "battle and countdown held at 4.0 s".
    std::string state = waves.IsStartWave() ? "battle" : "";
    if (waves.IsStartTimer()) {
        if (!state.empty()) state += " and ";
        state += fmt::format("countdown {}{:.1f} s", waves.IsCountdownRunning() ? "" : "held at ",
                             waves.Timer());
    }
    return state.empty() ? "waiting" : state;
}

std::string DescribeWaves(const Scene& scene, const WaveController& waves) {
    // Starts with a comma because DescribeProgress appends it straight after the object count.
    std::string line = fmt::format(", wave {}, {}, fallen player {} enemy {}", waves.NumberWave(),
                                   DescribeWaveCycle(waves), waves.FallenUnits(TypeBot::Player),
                                   waves.FallenUnits(TypeBot::Enemy));
    if (const std::string_view window = waves.ShownWindow(); !window.empty())
        line += fmt::format(", {} window", window);
    // The exact comparison works because 1 has an exact float value; a frozen game shows up as
    // "time scale 0".
    if (const float scale = scene.time().timeScale; scale != 1.0f)
        line += fmt::format(", time scale {:g}", scale);
    return line;
}

}  // namespace

// Each part depends on its own lookup, so a scene with 12 objects and no waves, hero or tick count
// gives just "objects 12".
std::string DescribeProgress(Scene& scene) {
    std::string line = fmt::format("objects {}", scene.objects().size());
    if (const auto* waves = scene.FindObjectOfType<WaveController>())
        line += DescribeWaves(scene, *waves);
    if (const auto* hero = scene.FindObjectOfType<PlayerController>()) {
        line += fmt::format(", money {}, resources {}, army {}, ", hero->CurrentMoney(),
                            hero->CurrentResource(), hero->CurrentCountArmy());
        // An overkill takes the health below 0: a fallen hero is just down.
        line += hero->IsDie() ? "hero down" : fmt::format("hero health {}", hero->HealthPoints());
    }
    // The store can be null, and the key is tested first so that a save without it adds nothing to
    // the line.
    if (const SaveStore* store = scene.store(); store && store->HasKey("DemoTicks"))
        line += fmt::format(", demo ticks {}", store->GetInt("DemoTicks"));
    return line;
}

}  // namespace stackfort
