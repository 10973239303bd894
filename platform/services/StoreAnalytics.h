#pragma once

// The desktop analytics layer: every event, custom or sent to the service directly, goes into
// the save's event log with its parameters as a JSON object, the time and the wave being played.

#include <functional>
#include <string>
#include <vector>

#include "platform/services/AnalyticsService.h"

namespace stackfort {

class SaveStore;

// The parameters as a JSON object, keys in their order.
std::string ParametersJson(const EventParameters& parameters);

class StoreAnalytics : public AnalyticsService {
public:
    explicit StoreAnalytics(SaveStore& store) : store_(store) {}

    // What tags each event with the wave being played; 0 without one.
    void SetWaveSource(std::function<int()> wave) { wave_ = std::move(wave); }
    // Main thread, once a frame: finishes the start-up check.
    void Tick();

    void CustomEvent(std::string_view name, const EventParameters& parameters,
                     bool sendEventsBuffer) override;
    void CheckAndFixDependencies(std::function<void(bool available)> done) override;
    void SetAnalyticsCollectionEnabled(bool enabled) override { collecting_ = enabled; }
    void LogEvent(std::string_view name, const EventParameters& parameters) override;

    bool collecting() const { return collecting_; }

private:
    void Record(std::string_view name, const EventParameters& parameters);

    SaveStore& store_;
    std::function<int()> wave_;
    std::vector<std::function<void(bool)>> checks_;
    bool collecting_ = false;
};

}  // namespace stackfort
