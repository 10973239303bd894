/*
 * Registers the desktop services under their interfaces, then routes a scene's input and time to
 * them. AttachTo lets the adverts see presses and keys first; Tick advances them each frame.
 */
#include "app/DesktopServices.h"

#include "platform/core/Scene.h"
#include "platform/ui/UiSystem.h"
#include "progress/Progress.h"

namespace stackfort {

DesktopServices::DesktopServices(SaveStore& store, AdsMode ads, bool cheats,
                                 std::atomic<bool>& stopRequested)
    : ads_(ads), analytics_(store), cheats_(cheats), stopRequested_(stopRequested) {
    // The wave is read from the store whenever the source is called, so the store must outlive
    // this object.
    analytics_.SetWaveSource([&store] { return Progress(&store).Get(keys::NumberWave); });
    registry_.Provide<AdService>(ads_);
    registry_.Provide<AnalyticsService>(analytics_);
    registry_.Provide<DeviceInfo>(device_);
    registry_.Provide<UrlOpener>(urls_);
    registry_.Provide<Application>(*this);
    registry_.Provide<DebugFeatures>(*this);
}

void DesktopServices::AttachTo(Scene& scene) {
    UiSystem& ui = scene.System<UiSystem>();
    ui.SetPointerInterceptor(
        [this, &ui](glm::vec2 position) { return ads_.Press(position, ui.screenSize()); });
    ui.SetKeyInterceptor([this](UiKey key) { return ads_.PressKey(key == UiKey::Escape); });
}

void DesktopServices::Tick(const Scene& scene) {
    // Unscaled time keeps adverts running while game time is slowed or stopped.
    ads_.Tick(scene.time().unscaledDeltaTime);
    analytics_.Tick();
}

}  // namespace stackfort
