#pragma once

// Every key of the saved progress, in one place: its value type, its name and the component that
// owns it (creates it or writes it first). Game code names keys only through these constants.
//
//   fixed keys      keys::NumberWave                       "NumberWave"
//   object keys     keys::HealthBuilding.For("Barracks2")   "HealthBarracks2"
//   formatted keys  keys::Capacity.For(TypeBarracks::Tank)  "CapacityTank"
//
// Object names used in keys must be unique among objects of the same kind and must not coincide
// with a fixed key.

#include <array>
#include <cassert>
#include <string>
#include <string_view>

#include "army/TypeBarracks.h"

namespace stackfort {

enum class KeyValueType { Int, Float };

template <class T>
constexpr KeyValueType KeyValueTypeOf() {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float>,
                  "saved values are int or float");
    return std::is_same_v<T, int> ? KeyValueType::Int : KeyValueType::Float;
}

// A key whose name is fixed text.
template <class T>
struct SaveKey {
    using Value = T;
    std::string_view name;
    std::string_view owner;
    constexpr std::string_view Name() const { return name; }
};

// A key built at run time from a pattern.
template <class T>
struct ComposedKey {
    using Value = T;
    std::string name;
    std::string_view Name() const { return name; }
};

// A family of keys: "{0}" in the pattern is replaced by an object name, a unit kind's name or a
// skin index.
template <class T>
struct KeyPattern {
    using Value = T;
    std::string_view pattern;
    std::string_view owner;

    ComposedKey<T> For(std::string_view part) const {
        static constexpr std::string_view kSlot = "{0}";
        const size_t slot = pattern.find(kSlot);
        assert(slot != std::string_view::npos && "a key pattern needs its {0}");
        if (slot == std::string_view::npos) return {std::string(pattern) + std::string(part)};
        std::string name(pattern.substr(0, slot));
        name += part;
        name += pattern.substr(slot + kSlot.size());
        return {std::move(name)};
    }
    ComposedKey<T> For(TypeBarracks type) const { return For(NameOf(type)); }
    ComposedKey<T> For(int index) const { return For(std::to_string(index)); }
};

// One line of the key list, for tools and checks that walk every key.
struct KeyEntry {
    std::string_view pattern;
    KeyValueType type;
    std::string_view owner;
};

namespace keys {

// Waves and progress.
inline constexpr SaveKey<int> NumberWave{"NumberWave", "WaveController"};
inline constexpr SaveKey<int> AllAttempts{"AllAttempts", "WaveController"};
inline constexpr SaveKey<int> IsActiveWave{"IsActiveWave", "WaveController"};
inline constexpr SaveKey<int> NoInter{"NoInter", "WaveController"};
inline constexpr SaveKey<int> PrivacyPolicy{"PrivacyPolicy", "ConsentController"};

// Hero.
inline constexpr SaveKey<int> Health{"Health", "PlayerController"};
inline constexpr SaveKey<float> DamageResistance{"DamageResistance", "PlayerController"};
inline constexpr SaveKey<int> Money{"Money", "PlayerController"};
inline constexpr SaveKey<int> Resources{"Resources", "PlayerController"};
inline constexpr SaveKey<int> StageProgressionArmour{"StageProgressionArmour", "PlayerController"};
inline constexpr SaveKey<int> StageProgressionDamage{"StageProgressionDamage", "PlayerController"};
inline constexpr SaveKey<int> CurrentBuild{"CurrentBuild", "PlayerController"};
inline constexpr SaveKey<int> DamageBulletPlayer{"DamageBulletPlayer", "ProjectileController"};

// Guidance and tutorial flags.
inline constexpr SaveKey<int> TutorialEnd{"TutorialEnd", "BarracksController"};
inline constexpr SaveKey<int> TutorialFinger{"TutorialFinger", "ExchangerController"};
inline constexpr SaveKey<int> TutorialFingerLeveling{"TutorialFingerLeveling",
                                                     "LevelingPlayerBuildController"};
inline constexpr SaveKey<int> MainBuildActivate{"MainBuildActivate", "MainBuildController"};
inline constexpr SaveKey<int> FirstOpenBomb{"FirstOpenBomb", "BuildController"};
inline constexpr SaveKey<int> CheatsActivate{"CheatsActivate", "CheatsController"};
// 1 once the player has moved the hero: the move hint is not shown again.
inline constexpr SaveKey<int> TutorialJoystick{"TutorialJoystick", "TouchDynamicJoystick"};

// Upgrade buildings and the mine: each group is one record, its first key the presence key.
inline constexpr SaveKey<int> LevelHospital{"LevelHospital", "HospitalController"};
inline constexpr SaveKey<int> CostHospitalLeveling{"CostHospitalLeveling", "HospitalController"};
inline constexpr SaveKey<int> LevelMainBuild{"LevelMainBuild", "MainBuildController"};
inline constexpr SaveKey<int> CostMainBuildLeveling{"CostMainBuildLeveling", "MainBuildController"};
inline constexpr SaveKey<int> LevelDamage{"LevelDamage", "LevelingPlayerBuildController"};
inline constexpr SaveKey<int> CostDamage{"CostDamage", "LevelingPlayerBuildController"};
inline constexpr SaveKey<int> CostArmour{"CostArmour", "LevelingPlayerBuildController"};
inline constexpr SaveKey<int> LevelArmour{"LevelArmour", "LevelingPlayerBuildController"};
inline constexpr SaveKey<int> MineCapacity{"Capacity", "MineController"};
inline constexpr SaveKey<int> PerMinute{"PerMinute", "MineController"};
inline constexpr SaveKey<int> LevelMine{"LevelMine", "MineController"};
inline constexpr SaveKey<int> CostMineLeveling{"CostMineLeveling", "MineController"};

// Per-object keys; the part is the scene-object name. A construction site's state (0 not built,
// 1 built, 2 destroyed and to be rebuilt) is saved under its bare name.
inline constexpr KeyPattern<int> SiteState{"{0}", "BuildController"};
inline constexpr KeyPattern<int> SiteDelivered{"currentResource{0}", "BuildController"};
inline constexpr KeyPattern<int> HealthBuilding{"Health{0}", "CompleteBuildingController"};
inline constexpr KeyPattern<int> FirstOpen{"FirstOpen{0}", "CompleteBuildingController"};
inline constexpr KeyPattern<int> TurretLevel{"Level{0}", "TurretController"};
inline constexpr KeyPattern<int> TurretCostLevel{"CostLevel{0}", "TurretController"};
inline constexpr KeyPattern<int> TurretCurrentDistance{"CurrentDistance{0}", "TurretController"};
inline constexpr KeyPattern<int> DamageBullet{"DamageBullet{0}", "ProjectileController"};

// Player barracks; the part is the unit kind's name. "Capacity{0}" is the presence key.
inline constexpr KeyPattern<int> Capacity{"Capacity{0}", "BarracksController"};
inline constexpr KeyPattern<int> CapacityAD{"Capacity{0}AD", "BarracksController"};
inline constexpr KeyPattern<int> Cost{"Cost{0}", "BarracksController"};

// Skins; the part is the skin index.
inline constexpr SaveKey<int> IndexSkin{"IndexSkin", "SkinsController"};
inline constexpr SaveKey<int> ConfirmSkin{"ConfirmSkin", "SkinsController"};
inline constexpr KeyPattern<int> UnlockedSkin{"UnlockedSkin{0}", "SkinsController"};

// Settings.
inline constexpr SaveKey<int> SoundEnable{"SoundEnable", "SettingsController"};
inline constexpr SaveKey<int> VibrationEnable{"VibrationEnable", "VibrationController"};

// Services.
inline constexpr SaveKey<int> RateUs{"RateUs", "RateUsController"};
inline constexpr SaveKey<int> IsGetTier{"IsGetTier", "QuorvelStatsController"};

template <class K>
constexpr KeyEntry Entry(const K& key) {
    if constexpr (requires { key.pattern; })
        return {key.pattern, KeyValueTypeOf<typename K::Value>(), key.owner};
    else
        return {key.name, KeyValueTypeOf<typename K::Value>(), key.owner};
}

// The whole list, fixed keys first, then the families.
inline constexpr std::array kAll{
    Entry(NumberWave),
    Entry(AllAttempts),
    Entry(IsActiveWave),
    Entry(NoInter),
    Entry(PrivacyPolicy),
    Entry(Health),
    Entry(DamageResistance),
    Entry(Money),
    Entry(Resources),
    Entry(StageProgressionArmour),
    Entry(StageProgressionDamage),
    Entry(CurrentBuild),
    Entry(DamageBulletPlayer),
    Entry(TutorialEnd),
    Entry(TutorialFinger),
    Entry(TutorialFingerLeveling),
    Entry(MainBuildActivate),
    Entry(FirstOpenBomb),
    Entry(CheatsActivate),
    Entry(TutorialJoystick),
    Entry(LevelHospital),
    Entry(CostHospitalLeveling),
    Entry(LevelMainBuild),
    Entry(CostMainBuildLeveling),
    Entry(LevelDamage),
    Entry(CostDamage),
    Entry(CostArmour),
    Entry(LevelArmour),
    Entry(MineCapacity),
    Entry(PerMinute),
    Entry(LevelMine),
    Entry(CostMineLeveling),
    Entry(IndexSkin),
    Entry(ConfirmSkin),
    Entry(SoundEnable),
    Entry(VibrationEnable),
    Entry(RateUs),
    Entry(IsGetTier),
    Entry(SiteState),
    Entry(SiteDelivered),
    Entry(HealthBuilding),
    Entry(FirstOpen),
    Entry(TurretLevel),
    Entry(TurretCostLevel),
    Entry(TurretCurrentDistance),
    Entry(DamageBullet),
    Entry(Capacity),
    Entry(CapacityAD),
    Entry(Cost),
    Entry(UnlockedSkin),
};

}  // namespace keys
}  // namespace stackfort
