#pragma once

#include <string>

#include "platform/core/Component.h"

namespace stackfort {

class UiImage;
class UiText;

// The loading scene's one behaviour: from the moment its object exists it holds the loading
// screen, filling the progress bar, and waits frame by frame until the advert layer is ready;
// then it hands over to the game scene. A wait that goes on says so under the bar.
class IDFAController : public Component {
public:
    static constexpr std::string_view kTypeName = "IDFAController";
    static void Declare(Declaration<IDFAController>& d);

    static constexpr int kGameSceneIndex = 1;

    void Awake() override;

private:
    Routine LoadGameCoroutine();
    bool AdsReady() const;
    void ShowProgress(float fraction);
    void ShowWaiting();

    Ref<UiImage> progressBar;
    Ref<UiText> hint;
    // Shorter than this the screen would only flash.
    float minimumSeconds = 0.75f;
    // The bar stops here until the advert layer is ready.
    float fillWhileWaiting = 0.9f;
    float waitingMessageAfter = 3.0f;
    std::string waitingMessage;
};

}  // namespace stackfort
