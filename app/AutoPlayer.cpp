#include "app/AutoPlayer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "army/BarracksController.h"
#include "base/BuildController.h"
#include "base/CompleteBuildingController.h"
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
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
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
// Inside the hero's sight (9 m) of a building's centre, with room for the building's size.
constexpr float kFiringRange = 7.0f;
// Seconds of battle without a fallen unit on either side before the hero joins in.
constexpr double kStalledBattleSeconds = 20.0;
// A finger's button that did nothing is not tapped again for this long: the window's other
// offers come next.
constexpr double kFingerPatience = 2.0;
constexpr double kShoppingPatience = 15.0;
constexpr double kShoppingRest = 60.0;
// Coins enough that a round of the buildings' windows is worth the walk.
constexpr int kSpareMoney = 200;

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

// The component of type T whose `operation` the button runs, or null.
template <class T>
const T* BoundTo(const UiButton& button, std::string_view operation) {
    for (const EventBinding& binding : button.onClick.Bindings()) {
        if (!binding.operation || binding.operation->name != operation) continue;
        if (const auto* target = dynamic_cast<const T*>(binding.target.get())) return target;
    }
    return nullptr;
}

bool Runs(const UiButton& button, std::string_view operation) {
    return BoundTo<WaveController>(button, operation) != nullptr;
}

// The price on a buy button's label ("MAX" and other words read as none).
std::optional<int> PriceOn(const UiButton& button) {
    const UiText* label = button.gameObject().GetComponentInChildren<UiText>(true);
    if (!label) return std::nullopt;
    const std::string& text = label->text();
    int price = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), price);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return price;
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
    if (FollowFinger() || BuyInBarracksWindow() || UseBuildingWindow() || TapWindowButton()) return;
    const std::optional<Goal> goal = ChooseGoal();
    if (!goal) return Release();
    const glm::vec3 from = hero->transform().position();
    const glm::vec2 offset = Flat(goal->at - from);
    if (math::Magnitude(offset) < goal->within) return Release();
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

// A tutorial finger points at the button to press: the nearest one in its window.
bool AutoPlayer::FollowFinger() {
    const double now = scene_.time().unscaledTime;
    if (now - fingerTappedAt_ < kFingerPatience) return false;
    for (const UiImage* image : scene_.FindObjectsOfType<UiImage>()) {
        if (image->name() != "Finger") continue;
        const Transform* window = image->transform().parent();
        const RectTransform* finger = image->GetComponent<RectTransform>();
        if (!window || !finger) continue;
        const UiButton* nearest = nullptr;
        float nearestDistance = std::numeric_limits<float>::max();
        for (const UiButton* button : scene_.FindObjectsOfType<UiButton>()) {
            const RectTransform* rect = button->GetComponent<RectTransform>();
            if (!rect || !IsWithin(button->gameObject(), window->gameObject())) continue;
            const float distance =
                math::Distance(rect->ScreenRect().center(), finger->ScreenRect().center());
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = button;
            }
        }
        if (TapButton(nearest)) {
            fingerTappedAt_ = now;
            return true;
        }
    }
    return false;
}

// An open barracks window: one more place while the coins cover the price it shows.
bool AutoPlayer::BuyInBarracksWindow() {
    const PlayerController* hero = scene_.FindObjectOfType<PlayerController>();
    for (const UiButton* button : scene_.FindObjectsOfType<UiButton>()) {
        if (!IsLive(*button) || !BoundTo<BarracksController>(*button, "IncreaseUnits")) continue;
        const std::optional<int> price = PriceOn(*button);
        if (price && *price <= hero->CurrentMoney() && TapButton(button)) return true;
    }
    return false;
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

std::optional<AutoPlayer::Goal> AutoPlayer::ChooseGoal() {
    if (const auto enemy = BattleTarget()) return Goal{*enemy, kFiringRange};
    const PlayerController* hero = scene_.FindObjectOfType<PlayerController>();
    const glm::vec3 from = hero->transform().position();
    if (const auto barracks = ShoppingTrip(from)) return Goal{*barracks, kArrived};
    if (const auto guided = GuidedTarget()) return Goal{*guided, kArrived};
    if (hero->CurrentResource() > 0) {
        if (const auto site = NearestSiteInNeed(from)) return Goal{*site, kArrived};
    }
    if (const auto window = SpendingRound(*hero)) return Goal{*window, kArrived};
    if (const auto node = NearestNode(from)) return Goal{*node, kArrived};
    return std::nullopt;
}

// With coins to spare the player makes the rounds of the buildings' window zones, the one it was
// in longest ago first; in each it takes the window's offers (UseBuildingWindow).
std::optional<glm::vec3> AutoPlayer::SpendingRound(const PlayerController& hero) {
    if (hero.CurrentMoney() < kSpareMoney) return std::nullopt;
    const double now = scene_.time().time;
    Trigger* next = nullptr;
    double oldest = std::numeric_limits<double>::infinity();
    for (Trigger* zone : scene_.FindObjectsOfType<Trigger>()) {
        if (!IsLive(*zone)) continue;
        auto visit = std::find_if(zoneVisits_.begin(), zoneVisits_.end(),
                                  [zone](const ZoneVisit& seen) { return seen.zone == zone; });
        if (visit == zoneVisits_.end()) visit = zoneVisits_.insert(zoneVisits_.end(), {zone, -1.0});
        if (zone->IsEntered()) visit->at = now;
        if (visit->at < oldest) {
            oldest = visit->at;
            next = zone;
        }
    }
    if (!next) return std::nullopt;
    return next->transform().position();
}

std::optional<glm::vec3> AutoPlayer::GuidedTarget() const {
    const OffscreenMarker* marker = scene_.FindObjectOfType<OffscreenMarker>();
    if (!marker) return std::nullopt;
    for (const Ref<GameObject>& tracked : marker->TrackedObjects()) {
        if (!tracked || !tracked->activeInHierarchy()) continue;
        // A building is used from its window's zone, in front of it.
        if (const Transform* zone = tracked->transform().Find("WindowZone"))
            return zone->position();
        return tracked->transform().position();
    }
    return std::nullopt;
}

std::optional<glm::vec3> AutoPlayer::BattleTarget() {
    if (!BattleHasStalled()) return std::nullopt;
    const glm::vec3 from = scene_.FindObjectOfType<PlayerController>()->transform().position();
    return Nearest<CompleteBuildingController>(
        scene_, from, [](const CompleteBuildingController& building) {
            return building.Side() == TypeBuildings::Enemy && building.HealthPoints() > 0;
        });
}

// Once the hero has joined a stalled battle it stays in it: its own kills must not make the
// battle look alive again.
bool AutoPlayer::BattleHasStalled() {
    const WaveController* waves = scene_.FindObjectOfType<WaveController>();
    const bool battle = waves && waves->IsStartWave() && !waves->IsStartTimer();
    const double now = scene_.time().time;
    if (!battle) {
        inBattle_ = engaged_ = false;
        return false;
    }
    const int fallen = waves->FallenUnits(TypeBot::Player) + waves->FallenUnits(TypeBot::Enemy);
    if (!inBattle_ || fallen != fallenSeen_) {
        inBattle_ = true;
        fallenSeen_ = fallen;
        quietSince_ = now;
    }
    engaged_ = engaged_ || now - quietSince_ >= kStalledBattleSeconds;
    return engaged_;
}

// Any spending counts as the trip's end: the coins it went for are gone.
std::optional<glm::vec3> AutoPlayer::ShoppingTrip(glm::vec3 from) {
    const double now = scene_.time().time;
    const int money = scene_.FindObjectOfType<PlayerController>()->CurrentMoney();
    const bool spent = money < moneySeen_;
    moneySeen_ = money;
    const std::optional<glm::vec3> barracks =
        now < shoppingRestUntil_ ? std::nullopt : BarracksToShopAt(from);
    if (!barracks || spent) {
        shoppingSince_ = -1.0;
    } else if (shoppingSince_ < 0.0) {
        shoppingSince_ = now;
    } else if (now - shoppingSince_ > kShoppingPatience) {
        shoppingRestUntil_ = now + kShoppingRest;
        shoppingSince_ = -1.0;
        return std::nullopt;
    }
    return barracks;
}

// The nearest of the player's barracks whose next place (the price its window shows) the coins
// cover.
std::optional<glm::vec3> AutoPlayer::BarracksToShopAt(glm::vec3 from) const {
    const int money = scene_.FindObjectOfType<PlayerController>()->CurrentMoney();
    return Nearest<BarracksController>(scene_, from, [money](const BarracksController& barracks) {
        return barracks.Side() == TypeBuildings::Player && barracks.CurrentCost() <= money &&
               barracks.RegularCapacity() < barracks.MaximumRegularCapacity();
    });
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
