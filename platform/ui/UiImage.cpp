/*
 * Works out how much of an image shows. FilledPart and FilledUv cut the rectangle and the texture
 * coordinates by the same clamped fraction, so a partly filled picture is cropped at its edge, not
 * squeezed.
 */
#include "platform/ui/UiImage.h"

#include "platform/core/Math.h"

namespace stackfort {

void UiImage::Declare(Declaration<UiImage>& d) {
    d.Base<UiGraphic>()
        .Field("sprite", &UiImage::sprite)
        .Field("imageType", &UiImage::type)
        .Field("fillMethod", &UiImage::fillMethod)
        .Field("fillAmount", &UiImage::fillAmount_)
        .Range(0, 1)
        .Operation("SetSprite", &UiImage::SetSprite)
        .Operation("SetFillAmount", &UiImage::SetFillAmount);
}

float UiImage::fillAmount() const {
    // Clamped on reading as well, because Declare binds the scene field to fillAmount_ itself, not
    // to SetFillAmount.
    return math::Clamp01(fillAmount_);
}

void UiImage::SetFillAmount(float amount) {
    fillAmount_ = math::Clamp01(amount);
}

float UiImage::VisibleFraction() const {
    return type == ImageType::Filled ? fillAmount() : 1.0f;
}

UiRect UiImage::FilledPart(const UiRect& whole) const {
    if (type != ImageType::Filled) return whole;
    switch (fillMethod) {
        case FillMethod::Horizontal:
            // The lowest corner stays put: 200 by 40 at a fill of 0.25 gives 50 by 40.
            return {whole.min, {whole.size.x * fillAmount(), whole.size.y}};
        case FillMethod::Vertical:
            return {whole.min, {whole.size.x, whole.size.y * fillAmount()}};
        case FillMethod::Radial360:
            // A sector is not a rectangle, so the whole is returned.
            break;
    }
    return whole;
}

glm::vec4 UiImage::FilledUv() const {
    if (type != ImageType::Filled) return {0.0f, 0.0f, 1.0f, 1.0f};
    switch (fillMethod) {
        case FillMethod::Horizontal:
            return {0.0f, 0.0f, fillAmount(), 1.0f};
        case FillMethod::Vertical:
            return {0.0f, 0.0f, 1.0f, fillAmount()};
        case FillMethod::Radial360:
            break;
    }
    return {0.0f, 0.0f, 1.0f, 1.0f};
}

}  // namespace stackfort
