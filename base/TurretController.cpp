/*
 * Looks for a collider in range each frame, turns the head towards it and fires whenever the
 * cooldown allows. Update stores the aim as a rotation in target, which TurnHead and Shot then
 * read, so it has to be set before either is called. A player's turret also loads its level on
 * start and sells further ones through its window; each purchase ends in Reward, which raises the
 * values, refreshes the window, saves and switches the visible stage.
 */
#include "base/TurretController.h"

#include <algorithm>

#include <fmt/format.h>

#include "army/ProjectileController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "progress/Keys.h"
#include "ui/SoundManager.h"
#include "waves/WaveController.h"

namespace stackfort {

void TurretController::Declare(Declaration<TurretController>& d) {
    d.Base<CompleteBuildingController>()
        .Field("typeBuildings", &TurretController::typeBuildings)
        .Field("upPoint", &TurretController::upPoint)
        .Field("speedRotation", &TurretController::speedRotation)
        .Min(0)
        .Field("radiusDetect", &TurretController::radiusDetect)
        .Min(0)
        .Field("spread", &TurretController::spread)
        .Min(0)
        .Field("cooldownToShot", &TurretController::cooldownToShot)
        .Min(0)
        .Field("projectilePrefab", &TurretController::projectilePrefab)
        .Required()
        .Field("placeSpawn", &TurretController::placeSpawn)
        .Required()
        .Field("layerMaskTarget", &TurretController::layerMaskTarget)
        .Field("stageLeveling", &TurretController::stageLeveling)
        .Field("maximumLevelTurretPlayer", &TurretController::maximumLevelTurretPlayer)
        .Min(1)
        .Field("currentCostLevel", &TurretController::currentCostLevel)
        .Min(0)
        .Field("intervalCostLevel", &TurretController::intervalCostLevel)
        .Min(0)
        .Field("intervalDamageUp", &TurretController::intervalDamageUp)
        .Min(0)
        .Field("intervalHealthUp", &TurretController::intervalHealthUp)
        .Min(0)
        .Field("intervalDistanceUp", &TurretController::intervalDistanceUp)
        .Min(0)
        .Field("bulletTurret", &TurretController::bulletTurret)
        .Field("levelingTurretBuildWindow", &TurretController::levelingTurretBuildWindow)
        .Field("iconMoney", &TurretController::iconMoney)
        .Field("costLevelText", &TurretController::costLevelText)
        .Field("levelText", &TurretController::levelText)
        .Field("button", &TurretController::button)
        .Field("textAD", &TurretController::textAD)
        .Field("textCoin", &TurretController::textCoin)
        .Field("audioSourceShot", &TurretController::audioSourceShot)
        .Operation("ChangeTurretLevelingWindow", &TurretController::ChangeTurretLevelingWindow)
        .Operation("IncreaseLevelTurret", &TurretController::IncreaseLevelTurret)
        .Validate(CheckProjectile);
}

// The levels raise the damage of the template this turret fires; any other projectile would
// take the raise while the shots stayed as they were.
void TurretController::CheckProjectile(const TurretController& self, ValidationReport& report) {
    // An unset bulletTurret is accepted: such a turret gains levels without raising its
    // projectile's damage.
    if (!self.bulletTurret || !self.projectilePrefab) return;
    if (&self.bulletTurret->gameObject() != self.projectilePrefab.get())
        report.FieldError("bulletTurret", "must be the projectile of projectilePrefab");
}

// ---- Set-up ----

// A turret destroyed while cooling down lost its cooldown routine with it; rebuilt, it fires
// again.
void TurretController::OnEnable() {
    CompleteBuildingController::OnEnable();
    isCanShot = true;
}

void TurretController::Start() {
    physics_ = scene().FindSystem<PhysicsWorld>();
    // Only a player's turret has saved levels; the others keep the values configured in the scene.
    if (Side() == TypeBuildings::Player) {
        LoadOrSaveLevel();
        UpdateText();
    }
    // Comes last because the stage to show depends on the level just loaded.
    UpdateStage();
}

// The level key doubles as the sign that a record exists. Without it the scene's values are
// written out as the first record; with it they are replaced by the saved ones. The object's name
// is part of each key, so renaming a turret in the scene cuts it off from its saved level.
void TurretController::LoadOrSaveLevel() {
    const std::string& name = gameObject().name();
    if (!progress().Has(keys::TurretLevel.For(name))) {
        SaveLevel();
        return;
    }
    currentCostLevel = progress().Get(keys::TurretCostLevel.For(name));
    currentLevel = progress().Get(keys::TurretLevel.For(name));
    radiusDetect = progress().Get(keys::TurretCurrentDistance.For(name));
}

void TurretController::SaveLevel() {
    const std::string& name = gameObject().name();
    progress().Set(keys::TurretCostLevel.For(name), currentCostLevel);
    progress().Set(keys::TurretLevel.For(name), currentLevel);
    progress().Set(keys::TurretCurrentDistance.For(name), radiusDetect);
}

void TurretController::UpdateStage() {
    for (const Ref<GameObject>& stage : stageLeveling)
        SetShown(stage, false);
    // Level 1 is index 0. The size check keeps a level above the number of stages from reading
    // past the end of the list.
    if (static_cast<int>(stageLeveling.size()) >= currentLevel)
        SetShown(stageLeveling[currentLevel - 1], true);
}

// ---- Detection, turning and firing ----

// The first collider the query returns is the target, not the nearest.
void TurretController::Update() {
    // Empty until Start has looked it up, so nothing is detected or fired before then.
    if (!physics_) return;
    physics_->OverlapSphere(transform().position(), static_cast<float>(radiusDetect), hitColliders,
                            layerMaskTarget.bits);
    if (hitColliders.empty()) return;
    // Range is measured from the turret's own position, but the aim is taken from the muzzle,
    // where the shots leave.
    const glm::vec3 muzzle = placeSpawn->transform().position();
    target = math::LookRotation(hitColliders.front()->transform().position() - muzzle, math::kUp);
    TurnHead();
    // Firing does not wait for the head: the shot uses the aim itself, so it leaves in the right
    // direction even while the head is still turning.
    Shot();
}

// Turns the head about the vertical axis only; the pitch of the aim goes to the projectile alone.
void TurretController::TurnHead() {
    if (!upPoint) return;
    float yaw = math::EulerAngles(target).y;
    if (typeBuildings == TypeBuildings::Enemy) {
        // An enemy head is turned half a circle further than the aim, so a yaw of 30 degrees
        // becomes 210.
        yaw += 180.0f;
    } else if (typeBuildings != TypeBuildings::Player) {
        return;
    }
    Transform& head = upPoint->transform();
    // The share of the remaining turn made this frame: a speed of 5 and a 0.02 s frame give 0.1.
    // The clamp stops a long frame from swinging the head past its aim.
    const float fraction = std::clamp(speedRotation * scene().time().deltaTime, 0.0f, 1.0f);
    head.SetLocalRotation(math::Lerp(head.localRotation(), math::Euler(0.0f, yaw, 0.0f), fraction));
}

// Update calls this on every frame with a target, and isCanShot thins those calls out to one shot
// per cooldown. DelayShot sets the flag again.
void TurretController::Shot() {
    if (!isCanShot) return;
    isCanShot = false;
    if (audioSourceShot && SoundManager::SoundOn(*this)) audioSourceShot->Play();
    const glm::vec3 aim = math::EulerAngles(target);
    // Spread is applied to the yaw only. With spread.y at 3, an aim of 90 degrees gives a shot
    // between 87 and 93, while the pitch stays exact.
    const float yaw = aim.y + scene().random().Range(-spread.y, spread.y);
    scene().Instantiate(*projectilePrefab, placeSpawn->transform().position(),
                        math::Euler(aim.x, yaw, 0.0f));
    StartRoutine(DelayShot());
}

Routine TurretController::DelayShot() {
    co_await Wait(cooldownToShot);
    isCanShot = true;
}

// ---- Window and levels ----

void TurretController::ChangeTurretLevelingWindow(bool isOpen) {
    ChangeWindow(
        isOpen, levelingTurretBuildWindow, [this] { SetShown(levelingTurretBuildWindow, true); },
        [this] {
            ShowAfterClose();
            SetShown(levelingTurretBuildWindow, false);
        },
        false);
}

// Must run again after each change of level or cost, as the window does not follow them by itself.
// Below the top level it offers the price or the advert, at the top it shows the maximum.
void TurretController::UpdateText() {
    if (currentLevel < maximumLevelTurretPlayer) {
        ShowPayOrWatch(currentCostLevel, costLevelText, textAD, textCoin, button);
    } else {
        ShowMax();
    }
    if (levelText) levelText->SetText(WaveController::LevelText(currentLevel));
}

// A top level granted by an advert would otherwise leave the advert label up beside "MAX".
void TurretController::ShowMax() {
    SetShown(textAD, false);
    SetShown(textCoin, true);
    SetShown(iconMoney, false);
    if (!costLevelText) return;
    // The coin icon beside the label is hidden by now, so the label's horizontal offset is
    // dropped.
    if (auto* rect = costLevelText->GetComponent<RectTransform>()) rect->anchoredPosition.x = 0.0f;
    costLevelText->SetText("MAX");
}

void TurretController::IncreaseLevelTurret() {
    // Stops a press of the button at the top level before any coins or advert are involved.
    if (currentLevel >= maximumLevelTurretPlayer) return;
    BuyUpgrade(currentCostLevel, intervalCostLevel, kLevelingPlacement, [this] { Reward(); });
}

// The effects of one bought level, passed to BuyUpgrade as its callback. The level and radius
// change first because the three calls at the end read them: going from 4 to a maximum of 5,
// UpdateText already shows the maximum, SaveLevel stores 5 and UpdateStage shows the fifth stage
// if there is one. The price is not touched here.
void TurretController::Reward() {
    currentLevel += 1;
    radiusDetect += intervalDistanceUp;
    IncreaseHealth(intervalHealthUp);
    if (bulletTurret) bulletTurret->IncreaseDamageTurret(intervalDamageUp);
    UpdateText();
    SaveLevel();
    UpdateStage();
}

}  // namespace stackfort
