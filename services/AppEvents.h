#pragma once

// The catalogue of the game's analytics events: one operation per kind, each overwriting its
// keys in that kind's parameter table and sending the whole table. The tables are the
// application's: a scene reload keeps them and their last values.

#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/services/AnalyticsService.h"

namespace stackfort {

class Scene;

class AppEvents : public Component {
public:
    static constexpr std::string_view kTypeName = "AppEvents";
    static void Declare(Declaration<AppEvents>& d);

    struct Tables {
        EventParameters levelStart, levelFinish, rateUs, skinUnlock, skinSelect, leveling,
            unitForReward, tutorial;
    };
    static Tables& Shared(Scene& scene);

    // Seeds the level tables; keys already there keep their values.
    void Start() override;

    static void LevelStartEvent(Scene& scene, int number, std::string name, int count, int loop);
    static void LevelFinishEvent(Scene& scene, int number, std::string name, int count, int loop,
                                 std::string result);
    static void RateUs(Scene& scene, std::string reason, int rateResult);
    static void SkinUnlock(Scene& scene, std::string skinType, std::string skinName,
                           std::string skinRarity, std::string unlockType);
    static void SkinSelected(Scene& scene, std::string skinType, std::string skinName);
    static void Leveleing(Scene& scene, std::string levelingName);
    static void UnitForReward(Scene& scene, std::string unitName);
    static void Tutorial(Scene& scene, std::string stepName);

private:
    static void Send(Scene& scene, std::string_view name, const EventParameters& table);
};

}  // namespace stackfort
