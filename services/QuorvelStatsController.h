#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/services/DeviceInfo.h"

namespace stackfort {

// Tags the device as an "upper" or "lower" tier for advert targeting, once per installation, and
// keeps one instance for the application's lifetime.
class QuorvelStatsController : public Component {
public:
    static constexpr std::string_view kTypeName = "QuorvelStatsController";
    static void Declare(Declaration<QuorvelStatsController>& d);

    struct State {
        bool isInitialized = false;
    };

    void Start() override;

    // "upper" for a device above every bar, else "lower".
    static std::string TierOf(const DeviceFigures& device);

private:
    void CheckTier();
    void AddTier(const std::string& tier);
    void KeepSingleInstance();
};

}  // namespace stackfort
