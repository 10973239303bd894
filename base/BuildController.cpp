/*
 * Takes a construction site from its saved progress to its finished building. Enabling loads the
 * delivered count and the stored state, then either swaps in the building at once or puts the
 * parts already paid for back in place. From there each GetResource call adds one unit, and the
 * one that fills the site leads to EnableBomb or, after a delay, to CompleteBuildings or
 * EnableMainBuild. The stored state links these paths: it decides whether a filled site also moves
 * the build order and opens the tutorial window.
 */
#include "base/BuildController.h"

#include "base/DestroyController.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/TurretController.h"
#include "hero/MovementPlayer.h"
#include "hero/PlayerController.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiText.h"
#include "services/AppEvents.h"
#include "ui/OffscreenMarker.h"
#include "ui/SoundManager.h"

namespace stackfort {
void BuildController::Declare(Declaration<BuildController>& d) {
    // State and delivered count are stored under the object's name, so renaming a site loses its
    // progress and two sites with one name would share it.
    d.Field("isTutorialBomb", &BuildController::isTutorialBomb)
        .Field("isTutorialTurret", &BuildController::isTutorialTurret)
        .Field("isBomb", &BuildController::isBomb)
        .Field("constuction", &BuildController::constuction)
        .Field("neededResource", &BuildController::neededResource)
        .Min(0)
        .Field("currentResourceText", &BuildController::currentResourceText)
        .Field("completeBuilding", &BuildController::completeBuilding)
        .Field("nextConstruction", &BuildController::nextConstruction)
        .Field("_offscreenMarker", &BuildController::_offscreenMarker)
        .Field("additiveObjects", &BuildController::additiveObjects)
        .Field("tutorialBomb", &BuildController::tutorialBomb)
        .Field("animationBuilding", &BuildController::animationBuilding)
        .Field("tutorialWindow", &BuildController::tutorialWindow)
        .Field("cameraUpLayer", &BuildController::cameraUpLayer)
        .Field("soundComplete", &BuildController::soundComplete)
        .Field("completeEffect", &BuildController::completeEffect)
        .Operation("GetResource", &BuildController::GetResource)
        .Operation("CounterReminder", &BuildController::CounterReminder)
        .NameIsSaveKey();
}

std::string BuildController::CounterText(int delivered, int needed) {
    return fmt::format("{0}/{1}", delivered, needed);
}

int BuildController::SiteState() const {
    return progress().Get(keys::SiteState.For(gameObject().name()));
}

void BuildController::SetSiteState(int state) const {
    progress().Set(keys::SiteState.For(gameObject().name()), state);
}

// One unit places one group, but a site may have fewer groups than units: with 7 delivered and 5
// groups this gives 5. A negative count gives 0 instead of wrapping to a huge size_t.
size_t BuildController::CompletedGroups() const {
    return std::min(static_cast<size_t>(std::max(currentResource, 0)), constuction.size());
}

// ---- Initialisation ----

void BuildController::OnEnable() {
    Initialization();
}

void BuildController::Initialization() {
    const std::string& name = gameObject().name();
    if (!progress().Has(keys::SiteState.For(name))) SetSiteState(kNotBuilt);
    const auto delivered = keys::SiteDelivered.For(name);
    // A saved count can exceed the need, since GetResource stores it unclamped: 12 saved against a
    // need of 10 loads as 10. The inner max keeps the upper bound from falling below 0, which
    // std::clamp requires.
    if (progress().Has(delivered))
        currentResource = std::clamp(progress().Get(delivered), 0, std::max(neededResource, 0));
    else
        progress().Set(delivered, 0);

    // Sites that come before the hero in the scene are enabled before it wakes and loads its
    // progress; they finish with it once the first frame has started everything.
    if (scene().FindObjectOfType<PlayerController>())
        InitializationWithPlayer();
    else
        scene().CallLater(*this, 0.0f, "InitializationWithPlayer",
                          [this] { InitializationWithPlayer(); });
    for (const Ref<GameObject>& object : additiveObjects)
        SetShown(object, true);

    ShowCounter();
    CounterReminder();
    for (const Constuction& group : constuction) {
        for (const Ref<PartController>& part : group.parts)
            if (part) part->ResetStartPosition();
    }

    // Read only now because InitializationWithPlayer above may have just completed the site and
    // stored kBuilt.
    const int state = SiteState();
    if (state == kBuilt) {
        EnableMainBuild();
        return;
    }
    // A destroyed site is set up like a new one. ReturnSite stored 0 units for it, so the loop
    // below places no group until new units arrive.
    if (state != kNotBuilt && state != kDestroyed) return;
    if (animationBuilding) animationBuilding->SetEnabled(true);
    for (size_t i = 0; i < CompletedGroups(); ++i) {
        for (const Ref<PartController>& part : constuction[i].parts)
            if (part) part->DefaultPosition();
    }
}

void BuildController::InitializationWithPlayer() {
    _playerController = scene().FindObjectOfType<PlayerController>();
    _movementPlayer = scene().FindObjectOfType<MovementPlayer>();
    // The name search keeps the site from being appended again each time it is enabled.
    if (isTutorialBomb && _playerController) {
        const auto& order = _playerController->BuildControllers();
        isAddBomb = std::any_of(order.begin(), order.end(), [&](const Ref<BuildController>& site) {
            return site && site->name() == gameObject().name();
        });
        if (!isAddBomb) _playerController->BuildControllers().emplace_back(this);
    }
    // The last unit may have arrived less than 2 s before the game was closed.
    if (currentResource >= neededResource && !isBomb && SiteState() == kNotBuilt)
        CompleteBuildings();
}

// With 3 of 10 delivered this leaves 7; units beyond the need make it negative.
void BuildController::CounterReminder() {
    remainderResource = neededResource - currentResource;
}

void BuildController::ShowCounter() {
    if (currentResourceText)
        currentResourceText->SetText(CounterText(currentResource, neededResource));
}

// ---- Delivery ----

void BuildController::GetResource() {
    currentResource += 1;
    // The third unit moves group index 2. Once the groups run out, further units only count, so
    // the bound must be checked before indexing.
    if (static_cast<int>(constuction.size()) >= currentResource) {
        for (const Ref<PartController>& part : constuction[currentResource - 1].parts)
            if (part) part->MoveToPoint();
    }
    CounterReminder();
    ShowCounter();
    if (currentResource >= neededResource) {
        if (isBomb)
            EnableBomb();
        else if (gameObject().activeInHierarchy())
            StartRoutine(CompletionDelayCoroutine());
    }
    progress().Set(keys::SiteDelivered.For(gameObject().name()), currentResource);
}

Routine BuildController::CompletionDelayCoroutine() {
    co_await Wait(kCompletionDelay);
    // The state is read after the wait, not before it. If an extra unit started a second routine,
    // that one finds kBuilt and does nothing, so the build order moves once.
    const int state = SiteState();
    if (state == kNotBuilt)
        CompleteBuildings();
    else if (state == kDestroyed)
        EnableMainBuild();
}

// ---- Completion ----

void BuildController::CompleteBuildings() {
    SetSiteState(kBuilt);
    if (MovesBuildOrder()) ChangeMark();
    if (_playerController) _playerController->UpdateSaves();
    OpenTutorial();
    EnableMainBuild();
    if (completeEffect) {
        scene().Instantiate(completeEffect->gameObject(), transform().position(),
                            completeEffect->transform().rotation());
    }
    if (soundComplete && SoundManager::SoundOn(*this)) soundComplete->Play();
}

// Only the tutorial's turret site stands in the build order; any other turret site completing
// would move the cursor past a site not yet built.
bool BuildController::MovesBuildOrder() const {
    // A site without a completeBuilding counts as no turret and so moves the order.
    const bool turret = completeBuilding && completeBuilding->GetComponent<TurretController>();
    return !turret || isTutorialTurret;
}

void BuildController::EnableMainBuild() {
    SetSiteState(kBuilt);
    SetShown(nextConstruction, true);
    gameObject().SetActive(false);
    SetShown(completeBuilding, true);
}

void BuildController::ChangeMark() {
    if (!_playerController) return;
    PlayerController& hero = *_playerController;
    hero.SetCurrentBuild(hero.CurrentBuild() + 1);
    // A completed Hummer barracks adds tutorialBomb to the build order here, once barracks exist.
    const auto& order = hero.BuildControllers();
    const int cursor = hero.CurrentBuild();
    // The cursor may now stand past the last site, for example at 4 in an order of 4, or on an
    // empty entry; then there is no next need to recompute.
    if (cursor >= 0 && cursor < static_cast<int>(order.size()) && order[cursor])
        order[cursor]->CounterReminder();
    hero.ChangeMark();
    progress().Set(keys::CurrentBuild, hero.CurrentBuild());
}

void BuildController::OpenTutorial() {
    if (isBomb) progress().Set(keys::FirstOpenBomb, 1);
    if (_movementPlayer) _movementPlayer->SetIsCanMove(false);
    SetShown(tutorialWindow, true);
    SetShown(cameraUpLayer, false);
    if (_offscreenMarker) _offscreenMarker->gameObject().SetActive(false);
    if (completeBuilding)
        AppEvents::Tutorial(scene(), "open_new_buildings_" + completeBuilding->name());
}

void BuildController::EnableBomb() {
    // This must come before kBuilt is stored below, or the check would never pass. A bomb site
    // coming back as kDestroyed leaves the cursor where it is.
    if (isTutorialBomb && SiteState() == kNotBuilt) ChangeMark();
    gameObject().SetActive(false);
    SetShown(completeBuilding, true);
    // OpenTutorial stores 1 under this key for bomb sites, so the first bomb finished opens the
    // window and later ones skip it.
    if (progress().Get(keys::FirstOpenBomb) == 0) OpenTutorial();
    SetSiteState(kBuilt);
}

}  // namespace stackfort
