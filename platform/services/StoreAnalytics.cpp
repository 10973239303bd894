/*
 * Turns each event into a row for the save's log: Record stamps it with the UTC time and the wave,
 * and ParametersJson flattens its parameters to text. The start-up check is answered from Tick,
 * not from within the call that asks.
 */
#include "platform/services/StoreAnalytics.h"

#include <chrono>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/store/SaveStore.h"

namespace stackfort {

namespace {

std::string UtcNow() {
    // Rounding down to milliseconds fixes the fraction at three digits, as in 09:05:07.250Z.
    const auto now =
        std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", now);
}

}  // namespace

std::string ParametersJson(const EventParameters& parameters) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : parameters) {
        std::visit([&, &key = key](const auto& v) { object[key] = v; }, value);
    }
    // Text that is not UTF-8 is replaced rather than thrown on: an event never stops a frame.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void StoreAnalytics::Tick() {
    std::vector<std::function<void(bool)>> checks;
    // A callback may ask for another check; that one joins the emptied list and waits for the next
    // Tick.
    checks.swap(checks_);
    for (auto& done : checks)
        done(true);
}

void StoreAnalytics::CustomEvent(std::string_view name, const EventParameters& parameters,
                                 bool /*sendEventsBuffer: the log is written every frame*/) {
    Record(name, parameters);
}

void StoreAnalytics::CheckAndFixDependencies(std::function<void(bool available)> done) {
    if (done) checks_.push_back(std::move(done));
}

void StoreAnalytics::LogEvent(std::string_view name, const EventParameters& parameters) {
    // Only events sent this way depend on the collection switch, which starts off; CustomEvent
    // records regardless.
    if (collecting_) Record(name, parameters);
}

void StoreAnalytics::Record(std::string_view name, const EventParameters& parameters) {
    store_.AppendEvent(
        {UtcNow(), wave_ ? wave_() : 0, std::string(name), ParametersJson(parameters)});
}

}  // namespace stackfort
