#pragma once

#include <array>
#include <string>

#include <glm/vec4.hpp>

#include "platform/ui/UiGraphic.h"

namespace stackfort {

enum class ImageType { Simple, Filled };
constexpr std::array<const char*, 2> EnumNames(ImageType) {
    return {"Simple", "Filled"};
}
// Horizontal fills from the left, Vertical from the bottom, Radial360 clockwise from the top.
enum class FillMethod { Horizontal, Vertical, Radial360 };
constexpr std::array<const char*, 3> EnumNames(FillMethod) {
    return {"Horizontal", "Vertical", "Radial360"};
}

// A sprite (or a plain colour when the sprite name is empty) stretched over the element's
// rectangle and tinted by colour. Sprite names are resolved by the renderer. A Filled image
// shows only the fillAmount part of itself.
class UiImage : public UiGraphic {
public:
    static constexpr std::string_view kTypeName = "UiImage";
    static void Declare(Declaration<UiImage>& d);

    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;

    void SetSprite(std::string name) { sprite = std::move(name); }
    // 0..1; values outside are clamped.
    float fillAmount() const;
    void SetFillAmount(float amount);
    // How much is shown: fillAmount for a Filled image, else 1.
    float VisibleFraction() const;

    // Horizontal and Vertical fills: the shown part of a rectangle and of the texture's
    // coordinates (u0, v0, u1, v1 with v up). A Simple image or a radial fill gives the whole.
    UiRect FilledPart(const UiRect& whole) const;
    glm::vec4 FilledUv() const;

private:
    float fillAmount_ = 1.0f;
};

}  // namespace stackfort
