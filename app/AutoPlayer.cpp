#include "app/AutoPlayer.h"

#include <algorithm>
#include <array>

#include <limits>

#include "base/BuildController.h"
#include "base/ResourceController.h"
#include "hero/PlayerController.h"
#include "hero/TouchDynamicJoystick.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/services/AdLayout.h"
#include "platform/services/SimulatedAds.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiSystem.h"
#include "ui/OffscreenMarker.h"
#include "waves/WaveController.h"

namespace stackfort {

namespace {

constexpr int kFinger = 7;  // pointer ids of their own, apart from the mouse and real touches
constexpr int kTapFinger = 8;
constexpr float kArrived = 0.8f;        // metres from a site's centre: stand still and hand over
constexpr float kDragPixels = 400.0f;   // beyond any stick's range: full deflection
constexpr double kProgressEvery = 1.5;  // seconds between checks that the hero moves
constexpr float kMinimumProgress = 0.4f;
constexpr double kDetourSeconds = 0.8;

// Lives across scene loads, so a restart does not buy a second revive in the same wave.
struct RevivedWave {
    int wave = 0;
};

glm::vec2 Flat(glm::vec3 v) {
    return {v.x, v.z};
}

bool IsLive(const Component& component) {
    return component.isActiveAndEnabled();
}

bool IsWithin(const GameObject& object, const GameObject& root) {
    for (const Transform* at = &object.transform(); at; at = at->parent()) {
        if (&at->gameObject() == &root) return true;
    }
    return false;
}

// What a building's window sells or trades: the plain offers, not the advert-only ones.
constexpr std::array<std::string_view, 8> kOffers{
    "ChangeResource",       "IncreaseUnits",        "StartLevelingMine",   "IncreaseHpPlayer",
    "IncreaseDamagePlayer", "IncreaseArmourPlayer", "IncreaseHpBuildings", "IncreaseLevelTurret"};

bool IsOffer(const UiButton& button) {
    for (const EventBinding& binding : button.onClick.Bindings()) {
        if (binding.operation &&
            std::find(kOffers.begin(), kOffers.end(), binding.operation->name) != kOffers.end())
            return true;
    }
    return false;
}

bool Runs(const UiButton& button, std::string_view operation) {
    for (const EventBinding& binding : button.onClick.Bindings()) {
        if (binding.operation && binding.operation->name == operation &&
            dynamic_cast<const WaveController*>(binding.target.get()))
            return true;
    }
    return false;
}

// The nearest (on the ground plane) live component of type T that `wanted` accepts.
template <class T, class Wanted>
std::optional<glm::vec3> Nearest(const Scene& scene, glm::vec3 from, Wanted wanted) {
    std::optional<glm::vec3> best;
    float bestDistance = std::numeric_limits<float>::max();
    for (const T* candidate : scene.FindObjectsOfType<T>()) {
        if (!IsLive(*candidate) || !wanted(*candidate)) continue;
        const glm::vec3 at = candidate->transform().position();
        const float distance = math::Distance(Flat(at), Flat(from));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = at;
        }
    }
    return best;
}

}  // namespace

void AutoPlayer::QueueFrame() {
    const PlayerController* hero = scene_.FindObjectOfType<PlayerController>();
    if (!hero) return Release();
    if (WatchAdvert() || FinishTap() || AnswerWaveWindow()) return;
    if (hero->IsDie()) return Release();
    if (UseBuildingWindow() || TapWindowButton()) return;
    const std::optional<glm::vec3> target = ChooseTarget();
    if (!target) return Release();
    const glm::vec3 from = hero->transform().position();
    const glm::vec2 offset = Flat(*target - from);
    if (math::Magnitude(offset) < kArrived) return Release();
    Drag(AvoidBeingStuck(from, math::Normalized(offset)));
}

// An advert covers the game: the player lets a rewarded one run to its reward and closes a
// stand-in, whose reward comes with the closing.
bool AutoPlayer::WatchAdvert() {
    if (!ads_ || !ads_->showing()) return false;
    Release();
    if (!FinishTap() && ads_->showing()->format != AdFormat::Rewarded)
        Tap(AdLayout(scene_.System<UiSystem>().screenSize()).CloseButton().center());
    return true;
}

// A tap is a press in one frame and the release in the next, on the button's centre.
bool AutoPlayer::FinishTap() {
    if (!tapping_) return false;
    scene_.System<UiSystem>().QueuePointer(kTapFinger, tapPoint_, PointerPhase::Up);
    tapping_ = false;
    return true;
}

bool AutoPlayer::AnswerWaveWindow() {
    const bool adverts = AdvertsPlay();
    if (adverts && TapButton(ButtonFor("ClaimRewardWinWindow"))) return true;
    if (TapButton(ButtonFor("CloseWinWindow"))) return true;
    const WaveController* waves = scene_.FindObjectOfType<WaveController>();
    RevivedWave& revived = scene_.Persistent<RevivedWave>();
    if (adverts && waves && revived.wave != waves->NumberWave() && TapButton(ButtonFor("Revive"))) {
        revived.wave = waves->NumberWave();
        return true;
    }
    return TapButton(ButtonFor("Restart"));
}

// Adverts that fail or never come would leave the player tapping their button for ever.
bool AutoPlayer::AdvertsPlay() const {
    return ads_ && (ads_->mode() == AdsMode::Simulated || ads_->mode() == AdsMode::Instant);
}

// In a building's window the player spends before it leaves: it exchanges what it carries and
// takes each offer once a visit (one it cannot pay for plays its advert).
bool AutoPlayer::UseBuildingWindow() {
    std::erase_if(usedOffers_, [](const Ref<UiButton>& used) {
        return !used || !used->gameObject().activeInHierarchy();
    });
    for (UiButton* button : scene_.FindObjectsOfType<UiButton>()) {
        if (!IsOffer(*button) ||
            std::find(usedOffers_.begin(), usedOffers_.end(), button) != usedOffers_.end())
            continue;
        if (TapButton(button)) {
            usedOffers_.emplace_back(button);
            return true;
        }
    }
    return false;
}

bool AutoPlayer::TapWindowButton() {
    for (const UiButton* button : scene_.FindObjectsOfType<UiButton>()) {
        const bool answers = button->name() == "Close" || button->name() == "Accept";
        if (answers && TapButton(button)) return true;
    }
    return false;
}

const UiButton* AutoPlayer::ButtonFor(std::string_view operation) const {
    for (const UiButton* button : scene_.FindObjectsOfType<UiButton>()) {
        if (Runs(*button, operation)) return button;
    }
    return nullptr;
}

// Only what a finger would reach: a button covered by another window is left alone.
bool AutoPlayer::TapButton(const UiButton* button) {
    if (!button || !button->IsInteractable()) return false;
    const RectTransform* rect = button->GetComponent<RectTransform>();
    if (!rect) return false;
    const glm::vec2 centre = rect->ScreenRect().center();
    const UiGraphic* hit = scene_.System<UiSystem>().Raycast(centre);
    if (!hit || !IsWithin(hit->gameObject(), button->gameObject())) return false;
    Release();
    Tap(centre);
    return true;
}

void AutoPlayer::Tap(glm::vec2 point) {
    tapPoint_ = point;
    scene_.System<UiSystem>().QueuePointer(kTapFinger, tapPoint_, PointerPhase::Down);
    tapping_ = true;
}

std::optional<glm::vec3> AutoPlayer::ChooseTarget() const {
    if (const OffscreenMarker* marker = scene_.FindObjectOfType<OffscreenMarker>()) {
        for (const Ref<GameObject>& tracked : marker->TrackedObjects()) {
            if (!tracked || !tracked->activeInHierarchy()) continue;
            // A building is used from its window's zone, in front of it.
            if (const Transform* zone = tracked->transform().Find("WindowZone"))
                return zone->position();
            return tracked->transform().position();
        }
    }
    const PlayerController* hero = scene_.FindObjectOfType<PlayerController>();
    const glm::vec3 from = hero->transform().position();
    if (hero->CurrentResource() > 0) {
        if (auto site = NearestSiteInNeed(from)) return site;
    }
    return NearestNode(from);
}

std::optional<glm::vec3> AutoPlayer::NearestSiteInNeed(glm::vec3 from) const {
    return Nearest<BuildController>(
        scene_, from, [](const BuildController& site) { return site.RemainderResource() > 0; });
}

std::optional<glm::vec3> AutoPlayer::NearestNode(glm::vec3 from) const {
    return Nearest<ResourceController>(scene_, from, [](const ResourceController& node) {
        return node.Type() == TypeResource::FullResource;
    });
}

// A hero pressed against a wall or a building would push forever: when it has not moved for a
// while, it walks sideways for a moment, alternating sides.
glm::vec2 AutoPlayer::AvoidBeingStuck(glm::vec3 hero, glm::vec2 direction) {
    const double now = scene_.time().time;
    if (now < detourUntil_)
        return math::Normalized(direction +
                                detourSide_ * glm::vec2(-direction.y, direction.x) * 2.0f);
    if (now >= progressCheckAt_) {
        const bool stuck =
            pressed_ && math::Distance(Flat(hero), Flat(progressMark_)) < kMinimumProgress;
        progressMark_ = hero;
        progressCheckAt_ = now + kProgressEvery;
        if (stuck) {
            detourUntil_ = now + kDetourSeconds;
            detourSide_ = -detourSide_;
        }
    }
    return direction;
}

void AutoPlayer::Drag(glm::vec2 direction) {
    UiSystem& ui = scene_.System<UiSystem>();
    if (!pressed_) {
        const TouchDynamicJoystick* stick = scene_.FindObjectOfType<TouchDynamicJoystick>();
        const RectTransform* area = stick ? stick->GetComponent<RectTransform>() : nullptr;
        if (!area) return;
        pressPoint_ = area->ScreenRect().center();
        ui.QueuePointer(kFinger, pressPoint_, PointerPhase::Down);
        pressed_ = true;
        progressMark_ = glm::vec3(std::numeric_limits<float>::max());
        return;
    }
    // Joystick right is world +X and up is world +Z, so the world direction is the drag.
    ui.QueuePointer(kFinger, pressPoint_ + direction * kDragPixels, PointerPhase::Move);
}

void AutoPlayer::Release() {
    if (!pressed_) return;
    scene_.System<UiSystem>().QueuePointer(kFinger, pressPoint_, PointerPhase::Up);
    pressed_ = false;
}

}  // namespace stackfort
