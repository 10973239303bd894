/*
 * Imitates an advert network with countdown timers in place of real loading. Request picks a
 * rewarded advert or an interstitial and passes it to Begin, which either queues an outcome at
 * once or puts up a screen whose outcome Finish queues later. Outcomes gather in finished_ and
 * only Tick hands them to their callers, so a completion never runs inside the call that asked for
 * the advert. Without regular Ticks no timer runs down and no completion arrives.
 */
#include "platform/services/SimulatedAds.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "platform/services/AdLayout.h"

namespace stackfort {

namespace {

constexpr size_t kPlacementsKept = 8;
constexpr std::string_view kNetwork = "Simulated Network";
constexpr std::string_view kTestPlacement = "debugger_test";
// In the order of AdsMode's values, because the two functions below cast between index and enum:
// "fail" at index 2 is AdsMode::Fail.
constexpr std::array<std::string_view, 4> kModeNames = {"simulated", "instant", "fail", "none"};

std::string_view UnitOf(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "sim-banner-1";
        case AdFormat::Interstitial:
            return "sim-interstitial-1";
        case AdFormat::Rewarded:
            break;
    }
    return "sim-rewarded-1";
}

}  // namespace

std::optional<AdsMode> ParseAdsMode(std::string_view text) {
    for (size_t i = 0; i < kModeNames.size(); ++i) {
        if (text == kModeNames[i]) return static_cast<AdsMode>(i);
    }
    return std::nullopt;
}

std::string_view AdsModeName(AdsMode mode) {
    return kModeNames[static_cast<size_t>(mode)];
}

// Only Simulated waits for the start-up; Instant and Fail are ready from construction.
SimulatedAds::SimulatedAds(AdsMode mode, SimulatedAdsSettings settings)
    : mode_(mode),
      settings_(settings),
      startUpLeft_(mode == AdsMode::Simulated ? settings.startUpSeconds : 0.0) {}

void SimulatedAds::Tick(double seconds) {
    startUpLeft_ = std::max(0.0, startUpLeft_ - seconds);
    rewardedReloadLeft_ = std::max(0.0, rewardedReloadLeft_ - seconds);
    cooldownLeft_ = std::max(0.0, cooldownLeft_ - seconds);
    // An interstitial has no countdown and stays up until CloseAdvert.
    if (showing_ && showing_->format == AdFormat::Rewarded) {
        showing_->secondsLeft -= seconds;
        if (showing_->secondsLeft <= 0.0) Finish(true);
    }
    // A completion may ask for the next advert; that one waits for the next Tick.
    std::vector<Finished> finished;
    // In Instant or Fail mode a completion that requests another advert pushes into finished_
    // during the loop below; after the swap that push cannot invalidate the iteration.
    finished.swap(finished_);
    for (Finished& done : finished) {
        // The debugger's test advert carries a null completion.
        if (done.completion) done.completion(done.success);
    }
}

bool SimulatedAds::Ready() const {
    return mode_ != AdsMode::None && startUpLeft_ <= 0.0;
}

bool SimulatedAds::RewardedLoaded() const {
    // Begin sets the reload timer in every mode, but only Simulated heeds it, so Instant and Fail
    // can serve one request after another.
    return Ready() && (mode_ != AdsMode::Simulated || rewardedReloadLeft_ <= 0.0);
}

bool SimulatedAds::InterstitialLoaded() const {
    return Ready() && (mode_ != AdsMode::Simulated || cooldownLeft_ <= 0.0);
}

bool SimulatedAds::ShowRewardedWithSubstitution(const GameObject* requester, Completion onFinished,
                                                std::string_view placement) {
    if (!requester) {
        Note(placement, "no requester");
        return false;
    }
    return Request(std::move(onFinished), placement);
}

bool SimulatedAds::Request(Completion onFinished, std::string_view placement) {
    // One advert at a time: a request made while another is up is turned down, not queued, and its
    // completion is never called.
    if (showing_ || !Ready()) {
        Note(placement, "not shown");
        return false;
    }
    if (RewardedLoaded()) {
        Begin(AdFormat::Rewarded, std::string(placement), std::move(onFinished));
        return true;
    }
    const std::string substitute = std::string(placement) + "_i";
    if (!InterstitialLoaded()) {
        Note(substitute, "not shown");
        return false;
    }
    Begin(AdFormat::Interstitial, substitute, std::move(onFinished));
    return true;
}

// Both timers start when the advert begins, not when it ends. With the default settings a rewarded
// advert plays for 5 of its 20 reload seconds, so the next is loaded 15 seconds after it finishes.
// A failed advert returns before ReportImpression and so brings no revenue.
void SimulatedAds::Begin(AdFormat format, std::string placement, Completion onFinished) {
    if (format == AdFormat::Rewarded) rewardedReloadLeft_ = settings_.rewardedReloadSeconds;
    if (format == AdFormat::Interstitial) cooldownLeft_ = settings_.interstitialCooldownSeconds;
    if (mode_ == AdsMode::Fail) {
        Note(placement, "failed");
        finished_.push_back({std::move(onFinished), false});
        return;
    }
    ReportImpression(format);
    if (mode_ == AdsMode::Instant) {
        Note(placement, "completed");
        finished_.push_back({std::move(onFinished), true});
        return;
    }
    // An interstitial gets the same secondsLeft, but Tick leaves it untouched.
    showing_ = Showing{format, std::move(placement), settings_.rewardedSeconds};
    showingCompletion_ = std::move(onFinished);
}

// Called from Tick, the outcome is delivered within that same Tick, as the queue is emptied
// afterwards; called from CloseAdvert, it waits for the next one.
void SimulatedAds::Finish(bool success) {
    if (!showing_) return;
    Note(showing_->placement, success ? "completed" : "closed early");
    finished_.push_back({std::move(showingCompletion_), success});
    // A moved-from std::function holds an unspecified value, so it is cleared explicitly.
    showingCompletion_ = nullptr;
    showing_.reset();
}

void SimulatedAds::CloseAdvert() {
    if (!showing_) return;
    // Dismissing an interstitial is its success; a rewarded advert must run to its end.
    Finish(showing_->format == AdFormat::Interstitial);
}

void SimulatedAds::ShowTestAdvert() {
    // Closed first, and stays closed even when Request turns the advert down.
    debuggerOpen_ = false;
    Request(nullptr, kTestPlacement);
}

// Layers are tried from the top: advert, debugger, banner. The first two cover the screen and take
// presses outside their buttons too, while the banner takes only those within its own area.
bool SimulatedAds::Press(glm::vec2 position, glm::vec2 screenSize) {
    const AdLayout layout(screenSize);
    if (showing_) {
        if (layout.CloseButton().Contains(position)) CloseAdvert();
        return true;
    }
    if (debuggerOpen_) {
        if (layout.DebuggerTestButton().Contains(position)) ShowTestAdvert();
        if (layout.DebuggerCloseButton().Contains(position)) CloseDebugger();
        return true;
    }
    return bannerShown_ && layout.Banner(bannerPosition_).Contains(position);
}

bool SimulatedAds::PressKey(bool escape) {
    if (showing_) {
        if (escape) CloseAdvert();
        return true;
    }
    if (debuggerOpen_) {
        if (escape) CloseDebugger();
        return true;
    }
    return false;
}

void SimulatedAds::ToggleBanner(bool show, BannerPosition position) {
    // An impression counts only when a hidden banner appears; showing it again or moving it earns
    // nothing. A banner asked for before Ready stays hidden until the next call that shows it.
    const bool appears = show && !bannerShown_ && Ready();
    bannerShown_ = show && Ready();
    bannerPosition_ = position;
    if (appears) ReportImpression(AdFormat::Banner);
}

void SimulatedAds::SetTargetingKeywords(std::vector<std::string> keywords) {
    keywords_ = std::move(keywords);
}

void SimulatedAds::OpenDebugger() {
    debuggerOpen_ = true;
}

AdService::HandlerId SimulatedAds::AddRevenueHandler(AdFormat format, RevenueHandler handler) {
    handlers_.push_back({nextHandler_, format, std::move(handler)});
    // Ids count up from 1 and are not reused after a removal.
    return nextHandler_++;
}

void SimulatedAds::RemoveRevenueHandler(HandlerId id) {
    std::erase_if(handlers_, [id](const Handler& handler) { return handler.id == id; });
}

void SimulatedAds::ReportImpression(AdFormat format) {
    const double value = format == AdFormat::Rewarded       ? settings_.rewardedRevenue
                         : format == AdFormat::Interstitial ? settings_.interstitialRevenue
                                                            : settings_.bannerRevenue;
    const AdRevenue revenue{std::string(kNetwork), std::string(UnitOf(format)), value};
    // A copy: handlers may remove themselves.
    const std::vector<Handler> handlers = handlers_;
    for (const Handler& handler : handlers) {
        if (handler.format == format) handler.handler(revenue);
    }
}

void SimulatedAds::Note(std::string_view placement, std::string_view outcome) {
    lastPlacements_.push_front(fmt::format("{}: {}", placement, outcome));
    // The ninth note pushes out the oldest.
    if (lastPlacements_.size() > kPlacementsKept) lastPlacements_.pop_back();
}

}  // namespace stackfort
