#pragma once

// A construction site: counts the units the hero hands over ("{0}/{1}" delivered of needed),
// flies one group of parts into place per unit and, once full, becomes its building 2 s later
// (a bomb site at once), moving the hero's build order and guidance on. A site whose building
// was destroyed comes back empty and rebuilds without ceremony.
//
// Saved under the site's object name: its state (0 not built, 1 built, 2 destroyed and to be
// rebuilt), and "currentResource" + name: the units delivered.

#include <vector>

#include "base/Constuction.h"
#include "platform/core/Component.h"
#include "progress/Progress.h"

namespace stackfort {

class AudioSource;
class ClipPlayer;
class DestroyController;
class MovementPlayer;
class OffscreenMarker;
class PlayerController;
class UiText;

class BuildController : public Component {
public:
    static constexpr std::string_view kTypeName = "BuildController";
    static void Declare(Declaration<BuildController>& d);

    static constexpr float kCompletionDelay = 2.0f;
    static constexpr int kNotBuilt = 0;
    static constexpr int kBuilt = 1;
    static constexpr int kDestroyed = 2;

    void OnEnable() override;

    // One unit delivered.
    void GetResource();
    // Recomputes the remaining need from the delivered count.
    void CounterReminder();

    int RemainderResource() const { return remainderResource; }
    void SetRemainderResource(int value) { remainderResource = value; }
    int CurrentResource() const { return currentResource; }
    int NeededResource() const { return neededResource; }
    int SiteState() const;

    static std::string CounterText(int delivered, int needed);

private:
    void Initialization();
    // The steps that need the hero.
    void InitializationWithPlayer();
    void ShowCounter();
    Routine CompletionDelayCoroutine();
    void CompleteBuildings();
    bool MovesBuildOrder() const;
    void EnableMainBuild();
    void ChangeMark();
    void OpenTutorial();
    void EnableBomb();
    void SetSiteState(int state) const;
    size_t CompletedGroups() const;

    Progress progress() const { return Progress::Of(*this); }

    // Scene-configured.
    bool isTutorialBomb = false;
    bool isTutorialTurret = false;
    bool isBomb = false;
    std::vector<Constuction> constuction;
    int neededResource = 10;
    Ref<UiText> currentResourceText;
    Ref<GameObject> completeBuilding;
    Ref<GameObject> nextConstruction;
    Ref<OffscreenMarker> _offscreenMarker;
    std::vector<Ref<GameObject>> additiveObjects;
    Ref<BuildController> tutorialBomb;
    Ref<ClipPlayer> animationBuilding;
    Ref<GameObject> tutorialWindow;
    Ref<GameObject> cameraUpLayer;
    Ref<AudioSource> soundComplete;
    Ref<DestroyController> completeEffect;  // removes itself

    // Run-time state.
    int remainderResource = 0;
    int currentResource = 0;
    bool isAddBomb = false;
    Ref<PlayerController> _playerController;
    Ref<MovementPlayer> _movementPlayer;
};

}  // namespace stackfort
