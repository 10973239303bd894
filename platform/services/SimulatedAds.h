#pragma once

// A desktop advert mediation of our own. It starts up, keeps one rewarded and one interstitial
// advert loaded, and shows them as full-screen screens that the window draws from showing():
// a rewarded advert counts down and earns its reward at the end, or fails when closed early; an
// interstitial stands in for a missing rewarded advert and succeeds when dismissed. A cooldown
// keeps interstitials apart, and a shown rewarded advert takes a while to load the next one.
//
// Modes: Simulated (the screens above, in real time), Instant (every advert succeeds on the
// next frame, no screen), Fail (every advert fails on the next frame), None (never ready).
//
// Main thread only: Tick once a frame, before the scene's step; completions run inside Tick.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/services/AdService.h"

namespace stackfort {

enum class AdsMode { Simulated, Instant, Fail, None };

// "simulated", "instant", "fail", "none"; nothing for another word.
std::optional<AdsMode> ParseAdsMode(std::string_view text);
std::string_view AdsModeName(AdsMode mode);

struct SimulatedAdsSettings {
    double startUpSeconds = 0.5;
    double rewardedSeconds = 5.0;
    double rewardedReloadSeconds = 20.0;
    double interstitialCooldownSeconds = 30.0;
    // Revenue of one impression, in US dollars.
    double rewardedRevenue = 0.0125;
    double interstitialRevenue = 0.0061;
    double bannerRevenue = 0.0008;
};

class SimulatedAds : public AdService {
public:
    explicit SimulatedAds(AdsMode mode, SimulatedAdsSettings settings = {});

    // Real seconds since the last call.
    void Tick(double seconds);

    bool Ready() const override;
    bool ShowRewardedWithSubstitution(const GameObject* requester, Completion onFinished,
                                      std::string_view placement) override;
    void ToggleBanner(bool show, BannerPosition position) override;
    void SetTargetingKeywords(std::vector<std::string> keywords) override;
    void OpenDebugger() override;
    HandlerId AddRevenueHandler(AdFormat format, RevenueHandler handler) override;
    void RemoveRevenueHandler(HandlerId id) override;

    // ---- What the screen shows, and its buttons ----

    struct Showing {
        AdFormat format;
        std::string placement;
        double secondsLeft;  // of a rewarded advert
    };
    const std::optional<Showing>& showing() const { return showing_; }
    bool bannerShown() const { return bannerShown_; }
    BannerPosition bannerPosition() const { return bannerPosition_; }
    bool debuggerOpen() const { return debuggerOpen_; }

    // The advert's close button: a rewarded advert closed before its end earns nothing.
    void CloseAdvert();
    void CloseDebugger() { debuggerOpen_ = false; }
    // The debugger's test button: a rewarded advert (or its stand-in) that rewards nothing.
    void ShowTestAdvert();
    // A press on the screen; true when one of the mediation's screens took it.
    bool Press(glm::vec2 position, glm::vec2 screenSize);
    // A key while one of its screens is up: Escape closes it, as its close button does; every
    // key is taken so nothing under the screen sees it. False when no screen is up.
    bool PressKey(bool escape);

    // ---- What the debugger shows ----

    AdsMode mode() const { return mode_; }
    bool RewardedLoaded() const;
    bool InterstitialLoaded() const;
    double InterstitialCooldownLeft() const { return cooldownLeft_; }
    const std::vector<std::string>& keywords() const { return keywords_; }
    // The latest requests, newest first, each "placement: outcome".
    const std::deque<std::string>& lastPlacements() const { return lastPlacements_; }

private:
    struct Handler {
        HandlerId id;
        AdFormat format;
        RevenueHandler handler;
    };
    struct Finished {
        Completion completion;
        bool success;
    };

    bool Request(Completion onFinished, std::string_view placement);
    void Begin(AdFormat format, std::string placement, Completion onFinished);
    void Finish(bool success);
    void ReportImpression(AdFormat format);
    void Note(std::string_view placement, std::string_view outcome);

    AdsMode mode_;
    SimulatedAdsSettings settings_;
    double startUpLeft_;
    double rewardedReloadLeft_ = 0.0;
    double cooldownLeft_ = 0.0;
    std::optional<Showing> showing_;
    Completion showingCompletion_;
    std::vector<Finished> finished_;  // delivered at the end of the next Tick
    bool bannerShown_ = false;
    BannerPosition bannerPosition_ = BannerPosition::BottomCenter;
    bool debuggerOpen_ = false;
    std::vector<std::string> keywords_;
    std::vector<Handler> handlers_;
    HandlerId nextHandler_ = 1;
    std::deque<std::string> lastPlacements_;
};

}  // namespace stackfort
