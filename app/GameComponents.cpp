#include "app/GameComponents.h"

#include <fmt/format.h>

#include "app/DemoTicker.h"
#include "hero/PlayerController.h"
#include "platform/ComponentRegistry.h"
#include "platform/PlatformComponents.h"
#include "platform/SaveStore.h"
#include "platform/Scene.h"
#include "platform/SceneLoader.h"
#include "waves/WaveController.h"

namespace stackfort {

void RegisterComponents(ComponentRegistry& registry) {
    RegisterPlatformComponents(registry);
    registry.Add<DemoTicker>();
    registry.Add<WaveController>();
    registry.Add<PlayerController>();
}

void RegisterSections(SceneLoader& loader) {
    RegisterPlatformSections(loader);
}

std::string DescribeProgress(Scene& scene) {
    std::string line = fmt::format("objects {}", scene.objects().size());
    if (const auto* waves = scene.FindObjectOfType<WaveController>())
        line += fmt::format(", wave {}", waves->NumberWave());
    if (const auto* hero = scene.FindObjectOfType<PlayerController>()) {
        line += fmt::format(", money {}, resources {}, army {}", hero->CurrentMoney(),
                            hero->CurrentResource(), hero->CurrentCountArmy());
    }
    if (const SaveStore* store = scene.store(); store && store->HasKey("DemoTicks"))
        line += fmt::format(", demo ticks {}", store->GetInt("DemoTicks"));
    return line;
}

}  // namespace stackfort
