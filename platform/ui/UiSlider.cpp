/*
 * Keeps a number within two bounds and shows it by moving anchors. Setters, changes of a bound and
 * the pointer all end in Apply, which constrains the value, refreshes the fill and handle, and
 * then notifies if asked. Pointer input first becomes a fraction of the slider's own width.
 */
#include "platform/ui/UiSlider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/ui/CanvasGroup.h"

namespace stackfort {

void UiSlider::Declare(Declaration<UiSlider>& d) {
    d.Field("minValue", &UiSlider::minValue_)
        .Field("maxValue", &UiSlider::maxValue_)
        .Field("value", &UiSlider::value_)
        .Field("wholeNumbers", &UiSlider::wholeNumbers)
        .Field("interactable", &UiSlider::interactable)
        .Field("fillRect", &UiSlider::fillRect)
        .Field("handleRect", &UiSlider::handleRect)
        .Field("onValueChanged", &UiSlider::onValueChanged)
        .Operation("SetValue", &UiSlider::SetValue);
}

float UiSlider::normalizedValue() const {
    if (math::Approximately(minValue_, maxValue_)) return 0.0f;
    return math::InverseLerp(minValue_, maxValue_, value_);
}

float UiSlider::Constrained(float value) const {
    // NaN would pass through the clamp, and as it differs even from itself, each Apply would count
    // as a change.
    if (!std::isfinite(value)) value = minValue_;
    // Rounding comes first, so a fractional bound can still win: with bounds 0 and 2.5, 2.6 rounds
    // to 3 and ends as 2.5.
    if (wholeNumbers) value = std::round(value);
    // std::clamp needs its low bound first, so bounds given in reverse are put in order.
    return std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
}

void UiSlider::Apply(float value, bool notify) {
    const float constrained = Constrained(value);
    const bool changed = constrained != value_;
    value_ = constrained;
    // Runs even for an unchanged value, since a moved bound shifts its place: 5 sits at 0.5 of
    // 0..10 but at 0.25 of 0..20.
    UpdateVisuals();
    // Comes last, so listeners find the value and anchors up to date.
    if (changed && notify) onValueChanged.Invoke(value_);
}

void UiSlider::SetValue(float value) {
    Apply(value, true);
}

void UiSlider::SetValueWithoutNotify(float value) {
    Apply(value, false);
}

void UiSlider::SetMinValue(float minValue) {
    minValue_ = minValue;
    Apply(value_, true);
}

void UiSlider::SetMaxValue(float maxValue) {
    maxValue_ = maxValue;
    Apply(value_, true);
}

void UiSlider::SetNormalizedValue(float fraction) {
    Apply(math::Lerp(minValue_, maxValue_, fraction), true);
}

void UiSlider::UpdateVisuals() {
    const float t = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        fill->anchorMin.x = 0.0f;
        fill->anchorMax.x = t;
    }
    if (RectTransform* handle = handleRect.get()) {
        handle->anchorMin.x = t;
        handle->anchorMax.x = t;
    }
}

void UiSlider::OnEnable() {
    // The scene may hold a value outside its own bounds.
    SetValueWithoutNotify(value_);
}

void UiSlider::FollowPointer(glm::vec2 screenPosition) {
    if (!interactable || !CanvasGroup::EffectOn(gameObject()).interactable) return;
    const RectTransform* own = GetComponent<RectTransform>();
    if (!own) return;
    const UiRect rect = own->ScreenRect();
    if (rect.size.x <= 0.0f) return;
    // With a left edge at 100 and a width of 200, a pointer at 150 gives 0.25.
    SetNormalizedValue((screenPosition.x - rect.min.x) / rect.size.x);
}

void UiSlider::OnPointerDown(const PointerEventData& data) {
    FollowPointer(data.position);
}

void UiSlider::OnDrag(const PointerEventData& data) {
    FollowPointer(data.position);
}

}  // namespace stackfort
