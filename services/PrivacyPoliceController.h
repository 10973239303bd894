#pragma once

#include <string>

#include "platform/core/Component.h"

namespace stackfort {

class SoundManager;

// The privacy-policy button: opens the policy in the browser, with the interface click.
class PrivacyPoliceController : public Component {
public:
    static constexpr std::string_view kTypeName = "PrivacyPoliceController";
    static void Declare(Declaration<PrivacyPoliceController>& d);

    void Start() override;

    void OpenPrivacyPolice();
    void PlaySound();

private:
    Ref<SoundManager> _soundManager;  // found by type
    std::string privacyPolicyAddress;
};

}  // namespace stackfort
