#pragma once

// The terms-and-privacy consent screen of the first start: it shows until the player accepts,
// and the acceptance is saved, so no later start shows it. The pause window stays shut until
// then.

#include <string_view>

#include "platform/core/Component.h"

namespace stackfort {

class OffscreenMarker;

class ConsentController : public Component {
public:
    static constexpr std::string_view kTypeName = "ConsentController";
    static void Declare(Declaration<ConsentController>& d);

    static constexpr int kAccepted = 1;

    void Start() override;

    void Accept();

private:
    Ref<GameObject> consentWindow;
    // Drawn over every window, so it waits for the answer.
    Ref<OffscreenMarker> _offscreenMarker;
};

}  // namespace stackfort
