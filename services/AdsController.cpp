/*
 * Passes advert requests to the ad service, holds the pending reward until a completion reports
 * success, and turns advert revenue into analytics events. The shared State ties these together:
 * ShowRewardAD fills it, OnFinishAds empties it, and the service's callbacks refer to it directly.
 * Revenue is reported only after SubcribeEvents has found an ad service, which Start attempts for
 * its scene.
 */
#include "services/AdsController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/services/AnalyticsService.h"

namespace stackfort {

namespace {

constexpr double kUnknownRevenue = -1.0;

// The handlers outlive scenes, so they hold the application's registry, not a scene.
void ReportImpression(const ServiceRegistry* services, const AdRevenue& revenue) {
    // Only exactly -1.0 counts as unknown; a revenue of zero is still logged.
    if (revenue.value == kUnknownRevenue || !services) return;
    AnalyticsService* analytics = services->Find<AnalyticsService>();
    if (!analytics) return;
    analytics->LogEvent("ad_impression", {{"networkName", revenue.networkName},
                                          {"adUnitIdentifier", revenue.adUnitIdentifier},
                                          {"value", revenue.value},
                                          {"currency", std::string("USD")}});
}

}  // namespace

void AdsController::Declare(Declaration<AdsController>&) {}

// Callbacks below keep the returned reference, so the State must stay at one address for as long
// as the service may call them.
AdsController::State& AdsController::Shared(Scene& scene) {
    return scene.Persistent<State>();
}

void AdsController::Start() {
    SubcribeEvents(scene());
}

void AdsController::ShowRewardAD(std::string_view placement, GameObject* requester,
                                 std::function<void()> reward) {
    // Without a requester there is no one to reward, and the mediation would refuse anyway.
    if (!requester) return;
    Scene& scene = requester->scene();
    State& state = Shared(scene);
    // A reward must not reach into a window that went away (a reload) while the advert played.
    state.rewardAction = [alive = Ref<GameObject>(requester), reward = std::move(reward)] {
        // Both are tested when the advert completes, not when it is requested.
        if (alive && reward) reward();
    };
    // The reward and this flag are set before the service is called, so even a completion arriving
    // during that call finds them ready.
    state.isShowAD = true;
    if (AdService* ads = scene.FindService<AdService>()) {
        ads->ShowRewardedWithSubstitution(
            requester, [&state](bool isSuccess) { OnFinishAds(state, isSuccess); }, placement);
    }
}

void AdsController::OnFinishAds(State& state, bool isSuccess) {
    // A failure leaves the flag set and the reward stored, until a later success uses it or a new
    // request replaces it.
    if (!isSuccess) return;
    state.isShowAD = false;
    // Taken out first: a second completion of the same request grants nothing more.
    std::function<void()> action = std::move(state.rewardAction);
    // A moved-from std::function has an unspecified value, hence the explicit clearing. It comes
    // before the call, so a reward that itself requests another advert does not lose the new one.
    state.rewardAction = nullptr;
    if (action) action();
}

Routine AdsController::ShowInterstitialDelayCoroutine(std::string /*placement*/,
                                                      GameObject* requester,
                                                      std::function<void()> closeAction) {
    // A null requester only skips the storing; the window still closes.
    if (requester) Shared(requester->scene()).interAction = closeAction;
    if (closeAction) closeAction();
    co_return;
}

void AdsController::ShowBannerAD(Scene& scene) {
    if (AdService* ads = scene.FindService<AdService>())
        ads->ToggleBanner(true, BannerPosition::BottomCenter);
}

void AdsController::SubcribeEvents(Scene& scene) {
    State& state = Shared(scene);
    AdService* ads = scene.FindService<AdService>();
    // The flag is set only once a service is found, so a call made without one can be repeated
    // later.
    if (state.revenueSubscribed || !ads) return;
    state.revenueSubscribed = true;
    const ServiceRegistry* services = scene.context().services;
    auto report = [services](const AdRevenue& revenue) { ReportImpression(services, revenue); };
    ads->AddRevenueHandler(AdFormat::Banner, report);
    ads->AddRevenueHandler(AdFormat::Interstitial, report);
    // The handler reads its own id from the State when revenue arrives, because the id is not
    // known until AddRevenueHandler returns.
    state.rewardedRevenueHandler =
        ads->AddRevenueHandler(AdFormat::Rewarded, [report, ads, &state](const AdRevenue& revenue) {
            report(revenue);
            ads->RemoveRevenueHandler(state.rewardedRevenueHandler);
        });
}

}  // namespace stackfort
