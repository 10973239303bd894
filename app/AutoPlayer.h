#pragma once

// The built-in player (--autoplay). It plays through the touch screen as a person would: it
// presses the on-screen stick and drags it toward where it wants the hero to go, and never moves
// the hero itself. It follows the guidance marker's target; without one it carries resource to
// the nearest site that still needs some, or goes to break the nearest resource node. A window
// that stops the hero is closed with its Close button, by a tap, and the first start's terms are
// accepted with their Accept button. A rewarded advert is watched to
// its end; a stand-in advert is dismissed with its close button. A won wave's reward is claimed
// with the advert button when adverts play, else with the plain one; a lost wave is revived once
// through the advert button when adverts play, and restarted when it is lost again.
//
// A window's tutorial finger is followed: the button it points at is tapped first. Coins buy
// soldiers: with enough for a barracks' next place (the price its window shows), the
// player walks into that barracks' zone and buys until the price is out of reach. A battle in
// which nobody has fallen for a while has stalled (both armies stand guard); the player then
// takes the hero to the nearest enemy building and lets its automatic fire work, until the
// battle ends or a countdown sends the armies again.

#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/ui/UiButton.h"
#include "waves/Trigger.h"

namespace stackfort {

class PlayerController;
class Scene;
class SimulatedAds;

class AutoPlayer {
public:
    // `ads`: the advert screens it sees over the game, when there are any.
    explicit AutoPlayer(Scene& scene, const SimulatedAds* ads = nullptr)
        : scene_(scene), ads_(ads) {}

    // Before each frame: queues the pointer events of this frame's touch.
    void QueueFrame();

private:
    // Where the hero should go and how close counts as there.
    struct Goal {
        glm::vec3 at;
        float within;
    };

    bool WatchAdvert();
    bool FinishTap();
    bool AnswerWaveWindow();
    bool AdvertsPlay() const;
    bool BuyInBarracksWindow();
    bool FollowFinger();
    bool UseBuildingWindow();
    bool TapWindowButton();
    // A shown button that runs the wave controller's `operation`, or null.
    const UiButton* ButtonFor(std::string_view operation) const;
    // Taps it when a finger would reach it; false otherwise.
    bool TapButton(const UiButton* button);
    void Tap(glm::vec2 point);
    std::optional<Goal> ChooseGoal();
    std::optional<glm::vec3> GuidedTarget() const;
    // The nearest enemy building once the battle has stalled; otherwise nothing.
    std::optional<glm::vec3> BattleTarget();
    bool BattleHasStalled();
    // A shopping trip that has not ended in a purchase for a while is given up for a while.
    std::optional<glm::vec3> ShoppingTrip(glm::vec3 from);
    std::optional<glm::vec3> BarracksToShopAt(glm::vec3 from) const;
    std::optional<glm::vec3> SpendingRound(const PlayerController& hero);
    std::optional<glm::vec3> NearestSiteInNeed(glm::vec3 from) const;
    std::optional<glm::vec3> NearestNode(glm::vec3 from) const;
    glm::vec2 AvoidBeingStuck(glm::vec3 hero, glm::vec2 direction);
    void Drag(glm::vec2 direction);
    void Release();

    Scene& scene_;
    const SimulatedAds* ads_;
    bool pressed_ = false;
    bool tapping_ = false;
    // Offers taken in the windows open now; a window that closes forgets its own.
    std::vector<Ref<UiButton>> usedOffers_;
    glm::vec2 tapPoint_{0.0f};
    glm::vec2 pressPoint_{0.0f};
    glm::vec3 progressMark_{0.0f};  // where the hero stood when progress was last checked
    double progressCheckAt_ = 0.0;
    double detourUntil_ = 0.0;
    float detourSide_ = 1.0f;
    bool inBattle_ = false;
    bool engaged_ = false;
    int fallenSeen_ = 0;
    double quietSince_ = 0.0;
    double fingerTappedAt_ = -1e9;
    double shoppingSince_ = -1.0;  // below 0: not shopping
    double shoppingRestUntil_ = 0.0;
    int moneySeen_ = 0;
    // When the hero was last inside each window zone (below 0: never).
    struct ZoneVisit {
        Ref<Trigger> zone;
        double at;
    };
    std::vector<ZoneVisit> zoneVisits_;
};

}  // namespace stackfort
