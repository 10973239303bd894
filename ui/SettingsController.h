#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/PointerEvents.h"

namespace stackfort {

class Animator;

// The settings button: a click opens or closes the panel through its animators' "isOpen"
// (1 opening, 2 closing). It also gives a fresh installation its sound setting, on.
class SettingsController : public Component, public PointerClickHandler {
public:
    static constexpr std::string_view kTypeName = "SettingsController";
    static void Declare(Declaration<SettingsController>& d);

    static constexpr int kOpening = 1;
    static constexpr int kClosing = 2;

    // Before any toggle starts, so the sound button never reads a missing key as off.
    void Awake() override;
    void Start() override;
    void OnPointerClick(const PointerEventData& data) override;

    void ChangeSettings();
    // A fresh installation starts with sound on; the sound button asks too, in case this
    // button's object starts inactive.
    static void CreateSoundDefault(const Component& component);
    bool IsOpenSettings() const { return isOpenSettings; }

private:
    void SetAnimators(int isOpen);

    std::vector<Ref<Animator>> animators;
    bool isOpenSettings = false;
};

}  // namespace stackfort
