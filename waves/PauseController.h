#pragma once

// The pause window: the pause button and the application going to the background open it over
// the frozen game, hiding the overlays above the field; Continue resumes the countdown and the
// game, Quit ends the program. It stays shut until the terms have been accepted, and while the
// game stands frozen already.

#include <string_view>
#include <vector>

#include "platform/core/Component.h"

namespace stackfort {

class OffscreenMarker;
class WaveController;

class PauseController : public Component {
public:
    static constexpr std::string_view kTypeName = "PauseController";
    static void Declare(Declaration<PauseController>& d);

    void PauseGame();
    void ContinueGame();
    void QuitGame();
    bool IsWindowShown() const;

private:
    Ref<GameObject> pauseWindow;
    Ref<WaveController> _waveController;
    std::vector<Ref<GameObject>> cameraUpLayers;
    // Drawn over every window, so it goes while the window is up.
    Ref<OffscreenMarker> _offscreenMarker;
};

}  // namespace stackfort
