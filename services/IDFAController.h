#pragma once

#include "platform/core/Component.h"

namespace stackfort {

class UiImage;

// The loading scene's one behaviour: from the moment its object exists it holds the loading
// screen, filling the progress bar, then hands over to the game scene.
class IDFAController : public Component {
public:
    static constexpr std::string_view kTypeName = "IDFAController";
    static void Declare(Declaration<IDFAController>& d);

    static constexpr int kGameSceneIndex = 1;

    void Awake() override;

private:
    Routine LoadGameCoroutine();
    void ShowProgress(float fraction);

    Ref<UiImage> progressBar;
    // Shorter than this the screen would only flash.
    float minimumSeconds = 0.75f;
};

}  // namespace stackfort
