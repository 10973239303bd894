#pragma once

// A state machine over integer parameters that tells the renderer which pose to play and
// calls component operations at given moments of a state (footsteps, the end of a swing).
//
// Scene shape:
//   {"type": "Animator", "speed": 1,
//    "layers": [{"name": "Upper", "parameter": "StateUp", "states": [
//        {"name": "Idle", "value": 0, "length": 1.2},
//        {"name": "Mining", "value": 3, "length": 0.8, "loop": false,
//         "events": [{"time": 0.8, "operation": "ResetAnimator", "component": "PlayerController"}]}
//    ]}]}
//
// Each layer plays one state at a time: the first of its states whose value equals the
// layer's parameter. When no state matches, the layer stays where it is. Entering a state
// starts it from time 0; setting the parameter to the value of the state already playing does
// not restart it. A looping state wraps; a non-looping one holds its last moment.
//
// An event fires when the playhead passes its time: an event at 0 on the first advance into
// the state (and at each wrap of a loop), an event at the length when the state reaches its end
// (a loop's end comes once per cycle). Nothing advances, and nothing fires, while the time
// scale or the speed is 0. Events call an operation without argument on the first component of
// the animator's object that declares it (or of the named type); a name no component declares
// is a load error.
//
// States are evaluated and advanced in LateUpdate, so parameters set during Update show the
// same frame. Time is scaled, multiplied by the animator's speed and the state's.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/TypeInfo.h"

namespace stackfort {

struct AnimationEvent {
    static constexpr std::string_view kTypeName = "AnimationEvent";
    static void Declare(Declaration<AnimationEvent>& d);

    float time = 0.0f;  // seconds into the state
    std::string operation;
    std::string component;  // a component type name; empty: any component of the object
};

struct AnimatorState {
    static constexpr std::string_view kTypeName = "AnimatorState";
    static void Declare(Declaration<AnimatorState>& d);

    std::string name;
    int value = 0;        // the layer parameter's value that selects this state
    float length = 1.0f;  // seconds, above 0
    bool loop = true;
    float speed = 1.0f;
    std::vector<AnimationEvent> events;
};

struct AnimatorLayer {
    static constexpr std::string_view kTypeName = "AnimatorLayer";
    static void Declare(Declaration<AnimatorLayer>& d);

    std::string name;
    std::string parameter = "State";
    std::vector<AnimatorState> states;
};

// An animator's layers; reading them checks each layer's states and events as a whole.
struct AnimatorLayers {
    std::vector<AnimatorLayer> list;
};

template <>
struct FieldCodec<AnimatorLayers> {
    static void Read(AnimatorLayers& field, DataView value, FieldReader& reader);
    static void Write(const AnimatorLayers& field, DataWriter& out);
    static void Copy(const AnimatorLayers& from, AnimatorLayers& to, const RefRemap& remap);
};

class Animator : public Component {
public:
    static constexpr std::string_view kTypeName = "Animator";
    static void Declare(Declaration<Animator>& d);

    AnimatorLayers layers;
    float speed = 1.0f;

    // Parameters are created on first write; an unknown one reads 0. Bools are 0 or 1.
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value) { SetInteger(name, value ? 1 : 0); }
    bool GetBool(std::string_view name) const { return GetInteger(name) != 0; }

    // For the renderer. An out-of-range layer or a layer without states reads "" / -1 / 0.
    size_t layerCount() const { return layers.list.size(); }
    int FindLayer(std::string_view name) const;
    const std::string& CurrentStateName(size_t layer = 0) const;
    int CurrentStateIndex(size_t layer = 0) const;
    // Seconds into the current cycle, and that as a fraction of the state's length (0..1).
    float StateTime(size_t layer = 0) const;
    float NormalizedTime(size_t layer = 0) const;

    // Resolves every event against the components of this object; false with a message naming
    // the first one that has no target. Start does this (scene loading has checked it already);
    // call it again after changing the layers' events in code.
    bool BindEvents(std::string& error);

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    struct BoundEvent {
        float time = 0.0f;
        Ref<Component> target;
        const OperationInfo* operation = nullptr;
    };
    struct LayerPlayback {
        int state = -1;
        float time = 0.0f;
        bool fresh = true;  // entered and not yet advanced: an event at 0 is still due
    };

    void SyncPlayback();
    int SelectState(const AnimatorLayer& layer, int current) const;
    void Advance(size_t layer, float delta);
    void FireBetween(size_t layer, float from, float to, bool includeFrom);

    std::map<std::string, int, std::less<>> parameters_;
    std::vector<LayerPlayback> playback_;
    // bound_[layer][state]: that state's events in time order.
    std::vector<std::vector<std::vector<BoundEvent>>> bound_;
};

}  // namespace stackfort
