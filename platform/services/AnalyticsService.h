#pragma once

// The analytics layer: custom events with their parameter tables, and the analytics service
// behind it that the game also calls directly (its start-up check, the collection switch and
// advert revenue events). Sending is fire-and-forget.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace stackfort {

using EventValue = std::variant<int, double, std::string>;
// In the order the keys were first set; a key appears once.
using EventParameters = std::vector<std::pair<std::string, EventValue>>;

// Sets `key` to `value`, keeping its place when it is already there.
void SetEventParameter(EventParameters& parameters, std::string_view key, EventValue value);

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;

    // The layer's custom event; `sendEventsBuffer` asks for the buffer to go out at once.
    virtual void CustomEvent(std::string_view name, const EventParameters& parameters,
                             bool sendEventsBuffer) = 0;

    // The service itself. The check finishes later on the main thread, whatever its outcome;
    // events sent to the service while collection is off are dropped.
    virtual void CheckAndFixDependencies(std::function<void(bool available)> done) = 0;
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual void LogEvent(std::string_view name, const EventParameters& parameters) = 0;
};

}  // namespace stackfort
