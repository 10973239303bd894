/*
 * Checks a JSON section of navigation settings against a table of names, members and bounds, and
 * copies the accepted values into a NavigationSettings. ReadNavigationSettings looks up each key
 * with FindRule and hands the value to ReadSetting, which tests type, then range, then writes. Bad
 * entries are reported and skipped, so one pass reports problems from several keys and the good
 * values still take effect.
 */
#include "platform/navigation/NavigationSettings.h"

#include <array>
#include <string_view>
#include <variant>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace stackfort {

namespace {

struct SettingRule {
    std::string_view name;
    // The alternative held also decides the accepted JSON type: an int member takes integers only,
    // a float member any number.
    std::variant<float NavigationSettings::*, int NavigationSettings::*> member;
    double min;  // inclusive
    double max;  // inclusive
};

// Bounds keep Recast and the crowd inside what they accept: positive sizes, a tile that fits
// the 16-bit vertex coordinates, a slope below vertical.
constexpr double kHuge = 1e6;
// A setting can be read from JSON only if it has a row here. Both bounds are accepted, so a
// tileSize of 16 or 4096 passes.
const std::array kRules = {
    SettingRule{"cellSize", &NavigationSettings::cellSize, 0.01, 10.0},
    SettingRule{"cellHeight", &NavigationSettings::cellHeight, 0.01, 10.0},
    SettingRule{"agentRadius", &NavigationSettings::agentRadius, 0.0, 100.0},
    SettingRule{"agentHeight", &NavigationSettings::agentHeight, 0.01, 100.0},
    SettingRule{"agentMaxClimb", &NavigationSettings::agentMaxClimb, 0.0, 100.0},
    SettingRule{"agentMaxSlope", &NavigationSettings::agentMaxSlope, 0.0, 89.9},
    SettingRule{"tileSize", &NavigationSettings::tileSize, 16, 4096},
    SettingRule{"regionMinSize", &NavigationSettings::regionMinSize, 0.0, 1000.0},
    SettingRule{"regionMergeSize", &NavigationSettings::regionMergeSize, 0.0, 1000.0},
    SettingRule{"edgeMaxLength", &NavigationSettings::edgeMaxLength, 0.0, kHuge},
    SettingRule{"edgeMaxError", &NavigationSettings::edgeMaxError, 0.1, 100.0},
    SettingRule{"detailSampleDistance", &NavigationSettings::detailSampleDistance, 0.0, 1000.0},
    SettingRule{"detailSampleMaxError", &NavigationSettings::detailSampleMaxError, 0.0, 1000.0},
    SettingRule{"maxAgents", &NavigationSettings::maxAgents, 1, 65535},
    SettingRule{"maxPathsPerFrame", &NavigationSettings::maxPathsPerFrame, 1, 100000},
    SettingRule{"neighbourRange", &NavigationSettings::neighbourRange, 0.5, 100.0},
    SettingRule{"avoidanceDivisions", &NavigationSettings::avoidanceDivisions, 1, 32},
    SettingRule{"avoidanceRings", &NavigationSettings::avoidanceRings, 1, 4},
    SettingRule{"avoidanceDepth", &NavigationSettings::avoidanceDepth, 1, 8},
    SettingRule{"maxPlacementDistance", &NavigationSettings::maxPlacementDistance, 0.0, kHuge},
};

// The match is exact and case-sensitive. The pointer refers into kRules, so it stays valid after
// the call; null means an unknown name.
const SettingRule* FindRule(std::string_view name) {
    for (const auto& rule : kRules) {
        if (rule.name == name) return &rule;
    }
    return nullptr;
}

bool ReadSetting(const SettingRule& rule, const Json& value, NavigationSettings& settings,
                 const std::function<void(std::string)>& error) {
    const bool wantsInteger = std::holds_alternative<int NavigationSettings::*>(rule.member);
    // Integers are fine for float settings, but a fraction or even 128.0 is refused for tileSize,
    // because JSON stores it as a floating-point number.
    if (!value.is_number() || (wantsInteger && !value.is_number_integer())) {
        error(fmt::format("\"{}\": expected {}", rule.name,
                          wantsInteger ? "an integer" : "a number"));
        return false;
    }
    const double number = value.get<double>();
    // Comparing as double, before any narrowing, keeps the bounds exact: 89.9 passes for
    // agentMaxSlope, though as a float it is slightly above 89.9. It also means 5000000000 for
    // maxAgents is rejected before the conversion to int.
    if (number < rule.min || number > rule.max) {
        error(fmt::format("\"{}\": {} is outside [{}, {}]", rule.name, number, rule.min, rule.max));
        return false;
    }
    if (wantsInteger) {
        settings.*std::get<int NavigationSettings::*>(rule.member) = value.get<int>();
    } else {
        settings.*std::get<float NavigationSettings::*>(rule.member) = static_cast<float>(number);
    }
    return true;
}

}  // namespace

bool ReadNavigationSettings(const Json& section, NavigationSettings& settings,
                            const std::function<void(std::string)>& error) {
    if (!section.is_object()) {
        error("expected an object of navigation settings");
        return false;
    }
    bool valid = true;
    for (const auto& [key, value] : section.items()) {
        const SettingRule* rule = FindRule(key);
        if (!rule) {
            error(fmt::format("unknown navigation setting \"{}\"", key));
            valid = false;
            continue;
        }
        // ReadSetting stands left of && so that it still runs after an earlier failure; swapped,
        // the first bad key would keep later settings from being read.
        valid = ReadSetting(*rule, value, settings, error) && valid;
    }
    return valid;
}

}  // namespace stackfort
