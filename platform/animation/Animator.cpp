/*
 * Runs a small state machine per animator layer: an integer parameter selects the state, time
 * advances through it, and events on that timeline call argument-free operations on components of
 * the same object. Layers are checked while being read, and event targets again once the object is
 * built. Awake prepares playback, Start resolves events to targets, and LateUpdate then selects,
 * advances and fires. Playback and bound events are parallel to the layer list by index, so edits
 * to the list must be followed by a resync, and by a new bind for the events.
 */
#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"

namespace stackfort {

namespace {

// A tiny state length with a long frame must not spin: past this many wraps in one advance
// the rest is skipped.
constexpr int kMaxWrapsPerAdvance = 64;

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Returns null unless the component passes the optional type filter and declares the operation
// without an argument. The argument test matters because FireBetween calls with an empty Value. An
// empty component name accepts any type.
const OperationInfo* EventOperationOf(const Component& component, const AnimationEvent& event) {
    if (!event.component.empty() && !component.type().IsA(event.component)) return nullptr;
    const OperationInfo* operation = component.type().FindOperation(event.operation);
    return operation && operation->argument == ValueKind::None ? operation : nullptr;
}

// The first match in the object's component order wins, so an event calls one component even if
// several declare the operation. Validation and binding both use this search and therefore agree
// on the target.
Component* FindEventTarget(const GameObject& object, const AnimationEvent& event,
                           const OperationInfo*& operation) {
    for (const auto& component : object.components()) {
        operation = EventOperationOf(*component, event);
        if (operation) return component.get();
    }
    return nullptr;
}

// Completes "<object> has no component ..." in the loader's message.
std::string EventTargetDescription(const AnimationEvent& event) {
    return (event.component.empty() ? std::string() : event.component + " ") +
           "declaring the operation " + Quoted(event.operation) +
           " without an argument (for an animation event)";
}

// Both ends are allowed: in a state of length 2, times 0 and 2 pass and 2.1 is an error. Playback
// stays within the length, so a later event could not fire.
void CheckEvent(const AnimatorState& state, const AnimationEvent& event, FieldReader& reader) {
    if (event.operation.empty()) reader.Error("an animation event needs an \"operation\"");
    if (event.time < 0.0f || event.time > state.length) {
        reader.Error("an animation event's time must lie within its state (0 to " +
                     std::to_string(state.length) + " s)");
    }
}

// Values must be unique because SelectState takes the first match, which would leave a second
// state with the same value unselectable by it. Unnamed states also count as sharing a name.
void CheckLayer(const AnimatorLayer& layer, FieldReader& reader) {
    if (layer.parameter.empty()) reader.Error("a layer needs a \"parameter\"");
    if (layer.states.empty()) reader.Error("a layer needs at least one state");
    std::set<int> values;
    std::set<std::string> names;
    for (size_t s = 0; s < layer.states.size(); ++s) {
        const AnimatorState& state = layer.states[s];
        reader.PushPath("states");
        reader.PushPath("[" + std::to_string(s) + "]");
        // Written as a negated comparison so that NaN is rejected along with zero and negative
        // lengths.
        if (!(state.length > 0.0f)) reader.Error("a state's length must be above 0");
        if (!values.insert(state.value).second) {
            reader.Error("two states of a layer share the value " + std::to_string(state.value));
        }
        if (!names.insert(state.name).second) {
            reader.Error("two states of a layer share the name " + Quoted(state.name));
        }
        for (size_t e = 0; e < state.events.size(); ++e) {
            reader.PushPath("events");
            reader.PushPath("[" + std::to_string(e) + "]");
            CheckEvent(state, state.events[e], reader);
            reader.PopPath();
            reader.PopPath();
        }
        reader.PopPath();
        reader.PopPath();
    }
}

// Every event needs a component of the animator's object to call; the check runs once the whole
// file is built, so components after the animator in the file count.
void CheckEventTargets(const Animator& animator, ValidationReport& report) {
    // Each call pushes two path parts, the list name and the index, which leave() pops together;
    // the pairs must stay balanced for later errors to show the right path.
    const auto at = [&report](const char* list, size_t index) {
        report.PushPath(list);
        report.PushPath("[" + std::to_string(index) + "]");
    };
    const auto leave = [&report] {
        report.PopPath();
        report.PopPath();
    };
    for (size_t l = 0; l < animator.layers.list.size(); ++l) {
        at("layers", l);
        const AnimatorLayer& layer = animator.layers.list[l];
        for (size_t s = 0; s < layer.states.size(); ++s) {
            at("states", s);
            for (size_t e = 0; e < layer.states[s].events.size(); ++e) {
                const AnimationEvent& event = layer.states[s].events[e];
                const OperationInfo* operation = nullptr;
                // The events path is pushed only after a failed search, so this continue has
                // nothing to pop.
                if (FindEventTarget(animator.gameObject(), event, operation)) continue;
                at("events", e);
                report.FieldError("operation", Quoted(animator.gameObject().name()) +
                                                   " has no component " +
                                                   EventTargetDescription(event));
                leave();
            }
            leave();
        }
        leave();
    }
}

}  // namespace

void AnimationEvent::Declare(Declaration<AnimationEvent>& d) {
    d.Field("time", &AnimationEvent::time)
        .Field("operation", &AnimationEvent::operation)
        .Field("component", &AnimationEvent::component);
}

void AnimatorState::Declare(Declaration<AnimatorState>& d) {
    d.Field("name", &AnimatorState::name)
        .Field("value", &AnimatorState::value)
        .Field("length", &AnimatorState::length)
        .Field("loop", &AnimatorState::loop)
        .Field("speed", &AnimatorState::speed)
        .Min(0)
        .Field("events", &AnimatorState::events);
}

void AnimatorLayer::Declare(Declaration<AnimatorLayer>& d) {
    d.Field("name", &AnimatorLayer::name)
        .Field("parameter", &AnimatorLayer::parameter)
        .Field("states", &AnimatorLayer::states);
}

// The vector codec fills the list first, then each layer is checked under its index. A bad event
// is reported below path parts such as [0], states, [2], events, [1].
void FieldCodec<AnimatorLayers>::Read(AnimatorLayers& field, DataView value, FieldReader& reader) {
    FieldCodec<std::vector<AnimatorLayer>>::Read(field.list, value, reader);
    for (size_t l = 0; l < field.list.size(); ++l) {
        reader.PushPath("[" + std::to_string(l) + "]");
        CheckLayer(field.list[l], reader);
        reader.PopPath();
    }
}

void FieldCodec<AnimatorLayers>::Write(const AnimatorLayers& field, DataWriter& out) {
    FieldCodec<std::vector<AnimatorLayer>>::Write(field.list, out);
}

// The remap is ignored because events identify their target by component and operation text, not
// by object reference.
void FieldCodec<AnimatorLayers>::Copy(const AnimatorLayers& from, AnimatorLayers& to,
                                      const RefRemap&) {
    to.list = from.list;
}

void Animator::Declare(Declaration<Animator>& d) {
    d.Field("layers", &Animator::layers)
        .Field("speed", &Animator::speed)
        .Min(0)
        .Validate(CheckEventTargets);
}

// Only stores the value; the state changes at the next LateUpdate. Setting 1 and then 0 again
// between two updates therefore never enters the state for 1.
void Animator::SetInteger(std::string_view name, int value) {
    auto found = parameters_.find(name);
    if (found == parameters_.end()) {
        parameters_.emplace(std::string(name), value);
    } else {
        found->second = value;
    }
}

// An unset parameter reads as 0, so a layer starts in its state of value 0 if it has one.
int Animator::GetInteger(std::string_view name) const {
    auto found = parameters_.find(name);
    return found == parameters_.end() ? 0 : found->second;
}

// The -1 for an unknown name may be passed on to the state queries: as size_t it becomes a huge
// index, which CurrentStateIndex answers with -1.
int Animator::FindLayer(std::string_view name) const {
    for (size_t i = 0; i < layers.list.size(); ++i) {
        if (layers.list[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int Animator::CurrentStateIndex(size_t layer) const {
    // Code may have edited the layers since the last update: only a state that exists counts.
    if (layer >= playback_.size() || layer >= layers.list.size()) return -1;
    const int state = playback_[layer].state;
    return state >= 0 && static_cast<size_t>(state) < layers.list[layer].states.size() ? state : -1;
}

// Returns a reference, hence the static empty string for no state. Otherwise it points into the
// layer list and lasts only until that state is changed or removed.
const std::string& Animator::CurrentStateName(size_t layer) const {
    static const std::string kNone;
    const int state = CurrentStateIndex(layer);
    return state < 0 ? kNone : layers.list[layer].states[state].name;
}

float Animator::StateTime(size_t layer) const {
    return CurrentStateIndex(layer) < 0 ? 0.0f : playback_[layer].time;
}

// Time 0.5 in a state of length 2 gives 0.25. The length is tested again because layers edited in
// code bypass the reader's checks.
float Animator::NormalizedTime(size_t layer) const {
    const int state = CurrentStateIndex(layer);
    if (state < 0) return 0.0f;
    const float length = layers.list[layer].states[state].length;
    return length > 0.0f ? math::Clamp01(playback_[layer].time / length) : 0.0f;
}

// A value that matches no state keeps the current one: with states for 0 and 1, setting 7 while in
// state 1 stays there. Without a valid current state it falls back to the first, or to -1 for an
// empty layer.
int Animator::SelectState(const AnimatorLayer& layer, int current) const {
    const int value = GetInteger(layer.parameter);
    for (size_t i = 0; i < layer.states.size(); ++i) {
        if (layer.states[i].value == value) return static_cast<int>(i);
    }
    if (current >= 0 && static_cast<size_t>(current) < layer.states.size()) return current;
    return layer.states.empty() ? -1 : 0;
}

// Does work only when the number of layers has changed. Entries that already have a state keep it
// and their time.
void Animator::SyncPlayback() {
    if (playback_.size() == layers.list.size()) return;
    playback_.resize(layers.list.size());
    for (size_t l = 0; l < layers.list.size(); ++l) {
        LayerPlayback& playback = playback_[l];
        if (playback.state < 0) playback.state = SelectState(layers.list[l], -1);
    }
}

// Rebuilds the table from scratch, indexed by layer and state. An event without a target is left
// out, and only the first such failure is described in error; the remaining events are still
// bound.
bool Animator::BindEvents(std::string& error) {
    error.clear();
    bound_.assign(layers.list.size(), {});
    for (size_t l = 0; l < layers.list.size(); ++l) {
        const AnimatorLayer& layer = layers.list[l];
        bound_[l].resize(layer.states.size());
        for (size_t s = 0; s < layer.states.size(); ++s) {
            for (const AnimationEvent& event : layer.states[s].events) {
                BoundEvent bound;
                bound.time = event.time;
                bound.target = FindEventTarget(gameObject(), event, bound.operation);
                if (!bound.target) {
                    if (error.empty()) {
                        error = "state " + Quoted(layer.states[s].name) + ": no component " +
                                EventTargetDescription(event);
                    }
                    continue;
                }
                bound_[l][s].push_back(bound);
            }
            // Firing walks this list in order, so it must be sorted by time; the stable sort keeps
            // events of equal time in their declared order.
            std::stable_sort(
                bound_[l][s].begin(), bound_[l][s].end(),
                [](const BoundEvent& a, const BoundEvent& b) { return a.time < b.time; });
        }
    }
    return error.empty();
}

void Animator::Awake() {
    SyncPlayback();
}

void Animator::Start() {
    std::string error;
    if (!BindEvents(error)) LogError(LogSource(*this), "{}", error);
}

void Animator::LateUpdate() {
    // Must precede the loop, which indexes playback_ by layer and needs both lists to be the same
    // size.
    SyncPlayback();
    const float delta = scene().time().deltaTime * speed;
    for (size_t l = 0; l < layers.list.size(); ++l) {
        LayerPlayback& playback = playback_[l];
        const int next = SelectState(layers.list[l], playback.state);
        // Entering a state restarts its time and marks it fresh, so that events at time 0 fire on
        // the first advance.
        if (next != playback.state) playback = LayerPlayback{next, 0.0f, true};
        if (next >= 0) Advance(l, delta * layers.list[l].states[next].speed);
    }
}

void Animator::Advance(size_t layer, float delta) {
    LayerPlayback& playback = playback_[layer];
    const AnimatorState& state = layers.list[layer].states[playback.state];
    // Returning before fresh is cleared means a paused animator still fires its time 0 events once
    // time moves.
    if (!(delta > 0.0f) || !(state.length > 0.0f)) return;
    float from = playback.time;
    float to = from + delta;
    bool includeFrom = playback.fresh;
    playback.fresh = false;
    if (!state.loop) {
        // A finished one-shot state stays at its end, so events there do not fire again on later
        // frames.
        if (from >= state.length) return;
        to = std::min(to, state.length);
        // Stored before firing, so a called operation that asks for StateTime sees the new time.
        playback.time = to;
        FireBetween(layer, from, to, includeFrom);
        return;
    }
    int wraps = 0;
    // With length 1, time 0.75 and delta 0.5, this fires events after 0.75 up to 1, then continues
    // from 0 to 0.25. The start is included after a wrap, since time 0 has not been passed in the
    // new cycle.
    while (to >= state.length) {
        FireBetween(layer, from, state.length, includeFrom);
        from = 0.0f;
        to -= state.length;
        includeFrom = true;
        // At the limit fmod drops the remaining whole cycles but keeps the position within the
        // cycle, which also ends the loop.
        if (++wraps >= kMaxWrapsPerAdvance) to = std::fmod(to, state.length);
    }
    playback.time = to;
    FireBetween(layer, from, to, includeFrom);
}

// Covers the range after from up to and including to, so an event on the boundary between two
// frames fires once; includeFrom adds the start itself.
void Animator::FireBetween(size_t layer, float from, float to, bool includeFrom) {
    const int state = playback_[layer].state;
    // Layers or states added since the last bind have no entry and fire nothing. A state of -1
    // converts to a huge index and is stopped here too.
    if (layer >= bound_.size() || static_cast<size_t>(state) >= bound_[layer].size()) return;
    for (const BoundEvent& event : bound_[layer][state]) {
        const bool passed =
            (includeFrom ? event.time >= from : event.time > from) && event.time <= to;
        if (!passed) continue;
        if (Component* target = event.target.get()) event.operation->call(*target, Value{});
    }
}

}  // namespace stackfort
