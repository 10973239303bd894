#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"

namespace stackfort {

// A value between minValue and maxValue shown left to right: the fill rectangle's anchors span
// the filled part of its parent, and the optional handle's anchors sit at the value. Like a
// button it draws nothing itself (its background, fill and handle are UiImages). Interactable
// sliders follow presses and drags across their own rectangle; health bars leave it off.
class UiSlider : public Component, public PointerDownHandler, public DragHandler {
public:
    static constexpr std::string_view kTypeName = "UiSlider";
    static void Declare(Declaration<UiSlider>& d);

    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    bool interactable = false;
    bool wholeNumbers = false;
    // Raised with the new value whenever SetValue (or a drag) changes it.
    EventOf<float> onValueChanged;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    float value() const { return value_; }
    // Where the value lies between min and max, 0..1 (0 when they are equal).
    float normalizedValue() const;

    // The value is clamped into [min, max] (rounded first with wholeNumbers); changing a bound
    // clamps it again and notifies if that changes it.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    void SetMinValue(float minValue);
    void SetMaxValue(float maxValue);
    void SetNormalizedValue(float fraction);

    void OnEnable() override;
    void OnPointerDown(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;

private:
    float Constrained(float value) const;
    void Apply(float value, bool notify);
    void UpdateVisuals();
    void FollowPointer(glm::vec2 screenPosition);

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    float value_ = 0.0f;
};

}  // namespace stackfort
