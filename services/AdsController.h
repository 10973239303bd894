#pragma once

// The game's one door to advertising. Every advert-paid reward goes through ShowRewardAD and runs
// only when the advert reports success; closing a window without its reward goes through
// ShowInterstitialDelayCoroutine, which closes it at once. The state is the application's, not a
// scene's: it lives on across scene reloads.

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/services/AdService.h"

namespace stackfort {

class Scene;

class AdsController : public Component {
public:
    static constexpr std::string_view kTypeName = "AdsController";
    static void Declare(Declaration<AdsController>& d);

    // The application's advert state.
    struct State {
        // A rewarded advert was asked for and has not yet succeeded.
        bool isShowAD = false;
        std::function<void()> rewardAction;
        std::function<void()> interAction;
        bool revenueSubscribed = false;
        AdService::HandlerId rewardedRevenueHandler = 0;
    };
    static State& Shared(Scene& scene);
    static bool IsShowAD(Scene& scene) { return Shared(scene).isShowAD; }

    // The reward runs only on success, and only while `requester` still exists. A later request
    // replaces a pending reward; a reward runs once.
    static void ShowRewardAD(std::string_view placement, GameObject* requester,
                             std::function<void()> reward);
    // Start it on the caller: it closes the window (runs `closeAction`) on its first step.
    static Routine ShowInterstitialDelayCoroutine(std::string placement, GameObject* requester,
                                                  std::function<void()> closeAction);
    static void ShowBannerAD(Scene& scene);
    // Reports each advert's revenue as "ad_impression" to the analytics service (the rewarded
    // report once). Once per application; later calls do nothing.
    static void SubcribeEvents(Scene& scene);

    // The mediation's completion of a rewarded request.
    static void OnFinishAds(State& state, bool isSuccess);

    // The scene object starts the revenue reports.
    void Start() override;
};

}  // namespace stackfort
