#pragma once

// A finished building of either side. So far it carries the close button of the one-time
// new-building window that its construction site opened.

#include "platform/core/Component.h"
#include "progress/Progress.h"

namespace stackfort {

class MovementPlayer;
class OffscreenMarker;

class CompleteBuildingController : public Component {
public:
    static constexpr std::string_view kTypeName = "CompleteBuildingController";
    static void Declare(Declaration<CompleteBuildingController>& d);

    // The new-building window's close button: the hero may walk again, and the upper interface
    // and the guidance marker that the window covered come back.
    void CloseTutorialWindow();

private:
    Progress progress() const { return Progress::Of(*this); }

    // Scene-configured.
    Ref<MovementPlayer> _movementPlayer;
    Ref<GameObject> tutorialWindow;
    Ref<GameObject> cameraUpLayer;
    Ref<OffscreenMarker> _offscreenMarker;
};

}  // namespace stackfort
