#pragma once

#include "platform/core/Component.h"

namespace stackfort {

class GameObject;

// Opacity and input switches for an object and everything below it. Groups multiply down the
// hierarchy (alpha) and combine with "and" (interactable, blocksRaycasts) until a group that
// ignores its parents.
class CanvasGroup : public Component {
public:
    static constexpr std::string_view kTypeName = "CanvasGroup";
    static void Declare(Declaration<CanvasGroup>& d);

    float alpha = 1.0f;
    bool interactable = true;
    // False lets pointer events pass through the group's elements to what lies beneath.
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // What the enabled groups on an object and its ancestors add up to for that object.
    struct Effect {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect EffectOn(const GameObject& object);
};

}  // namespace stackfort
