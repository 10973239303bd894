#include "services/AnalyticsStartController.h"

#include "platform/core/Scene.h"
#include "platform/services/AnalyticsService.h"

namespace stackfort {

void AnalyticsStartController::Declare(Declaration<AnalyticsStartController>&) {}

void AnalyticsStartController::Start() {
    AnalyticsService* analytics = scene().FindService<AnalyticsService>();
    if (!analytics) return;
    // The service outlives the scene; the continuation holds nothing of it.
    analytics->CheckAndFixDependencies(
        [analytics](bool) { analytics->SetAnalyticsCollectionEnabled(true); });
}

}  // namespace stackfort
