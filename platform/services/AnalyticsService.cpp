/*
 * Updates a parameter table by linear search, overwriting a found value or appending a new pair,
 * which keeps each key unique.
 */
#include "platform/services/AnalyticsService.h"

#include <algorithm>

namespace stackfort {

void SetEventParameter(EventParameters& parameters, std::string_view key, EventValue value) {
    const auto found = std::find_if(parameters.begin(), parameters.end(),
                                    [key](const auto& entry) { return entry.first == key; });
    if (found != parameters.end()) {
        found->second = std::move(value);
        return;
    }
    // The key is copied, so the caller's view may end afterwards.
    parameters.emplace_back(std::string(key), std::move(value));
}

}  // namespace stackfort
