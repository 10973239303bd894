#pragma once

#include "platform/core/Component.h"

namespace stackfort {

// Shows or hides another object on call: animation events and buttons reach an object's
// activation through it (a panel's opening animation showing the panel).
class ObjectSwitch : public Component {
public:
    static constexpr std::string_view kTypeName = "ObjectSwitch";
    static void Declare(Declaration<ObjectSwitch>& d);

    void Show();
    void Hide();

private:
    Ref<GameObject> target;
};

}  // namespace stackfort
