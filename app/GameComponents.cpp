#include "app/GameComponents.h"

#include <fmt/format.h>

#include "app/DemoTicker.h"
#include "platform/ComponentRegistry.h"
#include "platform/SaveStore.h"
#include "platform/Scene.h"
#include "platform/SceneLoader.h"

namespace stackfort {

void RegisterComponents(ComponentRegistry& registry) {
    registry.Add<DemoTicker>();
}

void RegisterSections(SceneLoader&) {}

std::string DescribeProgress(Scene& scene) {
    const SaveStore* store = scene.store();
    return fmt::format("objects {}, demo ticks {}", scene.objects().size(),
                       store ? store->GetInt("DemoTicks") : 0);
}

}  // namespace stackfort
