/*
 * Runs a rating prompt from showing to answer. Showing stops game time and hides the listed
 * cameras and the marker; both answers undo that through HideWindow, report an event and save the
 * choice. The saved choice also decides the reason reported the next time, so it links one prompt
 * to the following one.
 */
#include "services/RateUsController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/services/UrlOpener.h"
#include "progress/Progress.h"
#include "services/AppEvents.h"
#include "ui/OffscreenMarker.h"

namespace stackfort {

namespace {

constexpr int kCancelResult = 0;
constexpr int kRateResult = 5;

}  // namespace

void RateUsController::Declare(Declaration<RateUsController>& d) {
    d.Field("rateUsGameObject", &RateUsController::rateUsGameObject)
        .Field("cameras", &RateUsController::cameras)
        .Field("_offscreenMarker", &RateUsController::_offscreenMarker)
        .Field("packageIdentifier", &RateUsController::packageIdentifier)
        .Operation("ShowWindowRateUs", &RateUsController::ShowWindowRateUs)
        .Operation("Cancel", &RateUsController::Cancel)
        .Operation("RateUs", &RateUsController::RateUs);
}

void RateUsController::Start() {
    const Progress progress = Progress::Of(*this);
    // An answer saved earlier is left alone; only a missing key is seeded with 0, meaning no
    // answer yet.
    if (!progress.Has(keys::RateUs)) progress.Set(keys::RateUs, 0);
}

std::string RateUsController::StoreLink() const {
    return std::string(kStoreLinkPrefix) + packageIdentifier;
}

std::string RateUsController::ShowReason() const {
    // 0 gives "after_level_4"; a saved kCancelled or kRated gives "after_days_3".
    return Progress::Of(*this).Get(keys::RateUs) != 0 ? "after_days_3" : "after_level_4";
}

void RateUsController::ShowWindowRateUs() {
    scene().time().timeScale = 0.0f;
    for (const Ref<GameObject>& camera : cameras)
        SetShown(camera, false);
    if (_offscreenMarker) _offscreenMarker->DeactivateMarker();
    SetShown(rateUsGameObject, true);
}

void RateUsController::HideWindow() {
    scene().time().timeScale = 1.0f;
    for (const Ref<GameObject>& camera : cameras)
        SetShown(camera, true);
    if (_offscreenMarker) _offscreenMarker->ActivateMarker();
}

void RateUsController::Cancel() {
    HideWindow();
    // The event must go out before the new answer is saved, since ShowReason reads the save. A
    // first cancel reads 0 and reports "after_level_4"; saving 1 first would turn that into
    // "after_days_3".
    AppEvents::RateUs(scene(), ShowReason(), kCancelResult);
    Progress::Of(*this).Set(keys::RateUs, kCancelled);
    SetShown(rateUsGameObject, false);
}

void RateUsController::RateUs() {
    HideWindow();
    // As in Cancel, reporting comes before saving so that the reason reflects the previous answer.
    AppEvents::RateUs(scene(), ShowReason(), kRateResult);
    SetShown(rateUsGameObject, false);
    Progress::Of(*this).Set(keys::RateUs, kRated);
    if (UrlOpener* opener = scene().FindService<UrlOpener>()) opener->Open(StoreLink());
}

}  // namespace stackfort
