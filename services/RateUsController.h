#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace stackfort {

class OffscreenMarker;

// The rating prompt: it freezes the game while it shows; one button dismisses it, the other
// opens the game's page in the store. Each answer is reported with why the prompt was shown.
class RateUsController : public Component {
public:
    static constexpr std::string_view kTypeName = "RateUsController";
    static void Declare(Declaration<RateUsController>& d);

    static constexpr int kCancelled = 1;
    static constexpr int kRated = 2;
    static constexpr std::string_view kStoreLinkPrefix = "market://details?id=";

    void Start() override;

    void ShowWindowRateUs();
    void Cancel();
    void RateUs();

    std::string StoreLink() const;

private:
    // From the answer saved before this one.
    std::string ShowReason() const;
    void HideWindow();

    Ref<GameObject> rateUsGameObject;
    std::vector<Ref<GameObject>> cameras;
    Ref<OffscreenMarker> _offscreenMarker;
    std::string packageIdentifier;
};

}  // namespace stackfort
