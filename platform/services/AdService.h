#pragma once

// The advert mediation as the game sees it: rewarded adverts with an interstitial standing in
// when none is loaded, a banner, targeting keywords, revenue reports and the mediation's own
// debugging screen. Every completion arrives later on the main thread, never inside the call
// that asked for the advert.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace stackfort {

class GameObject;

enum class BannerPosition { BottomCenter, TopCenter };
enum class AdFormat { Banner, Interstitial, Rewarded };

// One impression's revenue; `value` is -1 when the network did not say.
struct AdRevenue {
    std::string networkName;
    std::string adUnitIdentifier;
    double value = 0.0;
};

class AdService {
public:
    using Completion = std::function<void(bool success)>;
    using RevenueHandler = std::function<void(const AdRevenue&)>;
    using HandlerId = int;

    virtual ~AdService() = default;

    // True once the mediation has started up.
    virtual bool Ready() const = 0;
    // Shows a rewarded advert (true when the reward is earned), or, when none is loaded, an
    // interstitial under `placement` + "_i" (true when it is dismissed). Without a requester, or
    // when neither advert is ready, returns false and drops `onFinished`.
    virtual bool ShowRewardedWithSubstitution(const GameObject* requester, Completion onFinished,
                                              std::string_view placement) = 0;
    virtual void ToggleBanner(bool show, BannerPosition position) = 0;
    virtual void SetTargetingKeywords(std::vector<std::string> keywords) = 0;
    virtual void OpenDebugger() = 0;

    // Called once per impression of that format; a handler may remove itself while it runs.
    virtual HandlerId AddRevenueHandler(AdFormat format, RevenueHandler handler) = 0;
    virtual void RemoveRevenueHandler(HandlerId id) = 0;
};

}  // namespace stackfort
