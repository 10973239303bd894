/*
 * Sorts the device into a tier, passes it to the advert service as a targeting keyword, and then
 * makes sure one instance survives scene loads. A saved flag stops the sorting from being
 * repeated, while a flag in application-wide state marks that an instance is already kept.
 */
#include "services/QuorvelStatsController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/services/AdService.h"
#include "progress/Progress.h"

namespace stackfort {

namespace {

constexpr int kMemoryAboveMb = 5000;
constexpr int kGraphicsMemoryAboveMb = 2000;
constexpr int kProcessorsAbove = 7;
constexpr int kLeastHeight = 1920;
constexpr int kLeastWidth = 1080;

}  // namespace

void QuorvelStatsController::Declare(Declaration<QuorvelStatsController>&) {}

// Every bar must be passed. Memory and processor limits are exclusive, so exactly 5000 MB is
// "lower" and 8 processors are needed; the screen limits are inclusive, so 1080 wide by 1920 high
// passes, but 1920 wide by 1080 high does not.
std::string QuorvelStatsController::TierOf(const DeviceFigures& device) {
    const bool upper = device.systemMemoryMb > kMemoryAboveMb &&
                       device.graphicsMemoryMb > kGraphicsMemoryAboveMb &&
                       device.processorCount > kProcessorsAbove &&
                       device.screenHeight >= kLeastHeight && device.screenWidth >= kLeastWidth;
    return upper ? "upper" : "lower";
}

void QuorvelStatsController::Start() {
    CheckTier();
    KeepSingleInstance();
}

void QuorvelStatsController::CheckTier() {
    const Progress progress = Progress::Of(*this);
    if (progress.Has(keys::IsGetTier) && progress.Get(keys::IsGetTier) != 0) return;
    const DeviceInfo* device = scene().FindService<DeviceInfo>();
    AddTier(TierOf(device ? device->Figures() : DeviceFigures{}));
    progress.Set(keys::IsGetTier, 1);
}

void QuorvelStatsController::AddTier(const std::string& tier) {
    if (AdService* ads = scene().FindService<AdService>()) ads->SetTargetingKeywords({tier});
}

void QuorvelStatsController::KeepSingleInstance() {
    // The flag lives outside the component, because a member would start false in each new
    // instance and no duplicate would be noticed.
    State& state = scene().Persistent<State>();
    if (state.isInitialized) {
        scene().Destroy(gameObject());
        return;
    }
    state.isInitialized = true;
    if (SceneManager* host = scene().context().host) host->KeepAcrossLoads(gameObject());
}

}  // namespace stackfort
