/*
 * Lets tests stand in for the outside world and read what the game asked of it from public fields.
 * Calls are recorded or counted and have no effect beyond that. The advert and analytics doubles
 * also hold on to the callbacks they are given, so a result arrives only when the test delivers
 * it.
 */
#pragma once

// Doubles of the services edge: an advert layer completed by the test, an analytics layer that
// keeps what it was sent, a URL opener, haptics and an application that count.

#include <functional>
#include <string>
#include <vector>

#include "platform/services/AdService.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/Application.h"
#include "platform/services/Haptics.h"
#include "platform/services/UrlOpener.h"

namespace stackfort {

class FakeAds : public AdService {
public:
    struct Request {
        std::string placement;
        Completion completion;
    };

    bool Ready() const override { return ready; }
    bool ShowRewardedWithSubstitution(const GameObject* requester, Completion onFinished,
                                      std::string_view placement) override {
        // Without a requester nothing is recorded and the completion is never called. The ready
        // field plays no part here; it only feeds Ready().
        if (!requester) return false;
        requests.push_back({std::string(placement), std::move(onFinished)});
        return true;
    }
    void ToggleBanner(bool show, BannerPosition position) override {
        bannerShown = show;
        bannerPosition = position;
    }
    void SetTargetingKeywords(std::vector<std::string> words) override { keywords = words; }
    void OpenDebugger() override { ++debuggerOpened; }
    HandlerId AddRevenueHandler(AdFormat, RevenueHandler) override { return 0; }
    void RemoveRevenueHandler(HandlerId) override {}

    // Requests are never removed, so an index stays valid and counts from the first request. An
    // index past the end throws.
    void Complete(size_t request, bool success) { requests.at(request).completion(success); }

    bool ready = true;
    std::vector<Request> requests;
    bool bannerShown = false;
    BannerPosition bannerPosition = BannerPosition::TopCenter;
    std::vector<std::string> keywords;
    int debuggerOpened = 0;
};

class FakeAnalytics : public AnalyticsService {
public:
    struct Sent {
        std::string name;
        EventParameters parameters;
    };
    void CustomEvent(std::string_view name, const EventParameters& parameters, bool) override {
        // The parameters are stored as a copy, so refilling a shared table for the next event
        // leaves this record alone. LogEvent adds to the same list, which keeps both kinds in
        // sending order.
        events.push_back({std::string(name), parameters});
    }
    void CheckAndFixDependencies(std::function<void(bool)> done) override {
        // Only the latest callback is kept, and it waits for the test to call it with a result.
        pendingCheck = std::move(done);
    }
    void SetAnalyticsCollectionEnabled(bool enabled) override { collecting = enabled; }
    void LogEvent(std::string_view name, const EventParameters& parameters) override {
        events.push_back({std::string(name), parameters});
    }

    std::vector<Sent> events;
    std::function<void(bool)> pendingCheck;
    bool collecting = false;
};

class FakeUrlOpener : public UrlOpener {
public:
    bool Open(std::string_view url) override {
        // Makes a string of the view, whose text may not outlive the call.
        opened.emplace_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class FakeHaptics : public Haptics {
public:
    void LightImpact() override { ++pulses; }
    int pulses = 0;
};

class FakeApplication : public Application {
public:
    // Counts instead of ending the process, so the test can carry on and check.
    void Quit() override { ++quits; }
    int quits = 0;
};

}  // namespace stackfort
