#pragma once

// The services the program gives its scenes on a desktop: the simulated advert mediation, the
// event log in the save, this machine's figures, URL opening, quitting and the debug features.
// The window adds haptics (a game controller's rumble) while it is open.

#include <atomic>
#include <memory>

#include "platform/core/ServiceRegistry.h"
#include "platform/services/Application.h"
#include "platform/services/DebugFeatures.h"
#include "platform/services/LinuxDeviceInfo.h"
#include "platform/services/SimulatedAds.h"
#include "platform/services/SpawnUrlOpener.h"
#include "platform/services/StoreAnalytics.h"

namespace stackfort {

class SaveStore;
class Scene;

class DesktopServices : public Application, public DebugFeatures {
public:
    DesktopServices(SaveStore& store, AdsMode ads, bool cheats, std::atomic<bool>& stopRequested);
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    ServiceRegistry& registry() { return registry_; }
    SimulatedAds& ads() { return ads_; }
    LinuxDeviceInfo& device() { return device_; }

    // For each new scene: the advert screens take the presses that land on them.
    void AttachTo(Scene& scene);
    // Before each frame: the mediation's clock and the services' pending completions.
    void Tick(const Scene& scene);

    void Quit() override { stopRequested_ = true; }
    bool CheatsPanel() const override { return cheats_; }

private:
    ServiceRegistry registry_;
    SimulatedAds ads_;
    StoreAnalytics analytics_;
    LinuxDeviceInfo device_;
    SpawnUrlOpener urls_;
    bool cheats_;
    std::atomic<bool>& stopRequested_;
};

}  // namespace stackfort
