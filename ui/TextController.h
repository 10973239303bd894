#pragma once

// A floating text in the world (a gain over the hero, a damage number over a target) that
// removes itself after its lifetime. Its motion is the template's own; the creator sets the
// text right after copying the template and never tracks it.

#include <string>

#include "platform/core/Component.h"

namespace stackfort {

class UiText;

class TextController : public Component {
public:
    static constexpr std::string_view kTypeName = "TextController";
    static void Declare(Declaration<TextController>& d);

    void Start() override;
    void Initialization();
    void ChangeText(const std::string& text);

private:
    // Scaled time: a text made during a pause stays until time runs again.
    Routine DestroyCoroutine();

    // Scene-configured.
    float cooldownDestroy = 1.0f;
    Ref<UiText> textChange;
};

}  // namespace stackfort
