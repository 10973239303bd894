/*
 * Passes the target reference to SetShown with true or false, so both operations can be declared
 * for calling by name.
 */
#include "platform/ui/ObjectSwitch.h"

#include "platform/core/GameObject.h"

namespace stackfort {

void ObjectSwitch::Declare(Declaration<ObjectSwitch>& d) {
    d.Field("target", &ObjectSwitch::target)
        .Operation("Show", &ObjectSwitch::Show)
        .Operation("Hide", &ObjectSwitch::Hide);
}

void ObjectSwitch::Show() {
    SetShown(target, true);
}

void ObjectSwitch::Hide() {
    SetShown(target, false);
}

}  // namespace stackfort
