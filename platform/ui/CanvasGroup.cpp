/*
 * Works out the combined effect of canvas groups by walking from an object up to the root,
 * starting from full opacity with both switches on. Nothing is cached, so each call sees the
 * current fields.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/core/GameObject.h"

namespace stackfort {

void CanvasGroup::Declare(Declaration<CanvasGroup>& d) {
    d.Field("alpha", &CanvasGroup::alpha)
        .Range(0, 1)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

CanvasGroup::Effect CanvasGroup::EffectOn(const GameObject& object) {
    Effect effect;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (const CanvasGroup* group : t->gameObject().GetComponents<CanvasGroup>()) {
            if (!group->enabled()) continue;
            effect.alpha *= group->alpha;
            effect.interactable = effect.interactable && group->interactable;
            effect.blocksRaycasts = effect.blocksRaycasts && group->blocksRaycasts;
            // The walk stops only after this object's other groups have counted too; a disabled
            // group neither contributes nor stops it.
            stop = stop || group->ignoreParentGroups;
        }
        if (stop) break;
    }
    return effect;
}

}  // namespace stackfort
