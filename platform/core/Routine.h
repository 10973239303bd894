#pragma once

// Timed routines as C++20 coroutines:
//
//   Routine SpawnUnitCoroutine() {
//       while (true) {
//           co_await Wait(cooldown);     // seconds of scaled game time
//           Spawn();
//       }
//   }
//   handle = StartRoutine(SpawnUnitCoroutine());
//
// Every wait but EndOfFrame() resumes in a later frame than the one it started in, so a wait of
// zero seconds resumes on the next frame. `co_await OtherRoutine()` runs the other routine under
// the same owner and resumes when it has finished.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace stackfort {

class Component;
class RoutineScheduler;
struct RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it as a child of the awaiting routine's owner.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

enum class WaitKind { None, Seconds, RealSeconds, NextFrame, EndOfFrame, Condition, Child };

struct RoutineState {
    Routine::Handle coroutine;
    Component* owner = nullptr;
    RoutineScheduler* scheduler = nullptr;
    WaitKind wait = WaitKind::None;
    double wakeTime = 0.0;
    uint64_t suspendFrame = 0;
    uint64_t endOfFramePhase = 0;
    std::function<bool()> condition;
    std::shared_ptr<RoutineState> child;
    RoutineState* parent = nullptr;  // resumed as soon as this one finishes
    bool running = false;
    bool stopped = false;
    bool finished = false;
};

// Kept by the starter to stop the routine later; empty when the routine could not start.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> state) : state_(std::move(state)) {}
    // True while the routine has neither finished nor been stopped.
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    void Reset() { state_.reset(); }

private:
    friend class RoutineScheduler;
    std::weak_ptr<RoutineState> state_;
};

// ---- Awaitables ----

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0.0;
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine);
    void await_resume() const noexcept {}
};

// Seconds of scaled game time (frozen while the time scale is 0).
inline WaitAwaiter Wait(float seconds) {
    return {WaitKind::Seconds, seconds, {}};
}
// Seconds of real time, unaffected by the time scale.
inline WaitAwaiter WaitRealtime(float seconds) {
    return {WaitKind::RealSeconds, seconds, {}};
}
inline WaitAwaiter NextFrame() {
    return {WaitKind::NextFrame, 0.0, {}};
}
// After the frame has been drawn; awaited during that phase, the end of the next frame.
inline WaitAwaiter EndOfFrame() {
    return {WaitKind::EndOfFrame, 0.0, {}};
}
// Checked once a frame, from the next frame on.
inline WaitAwaiter WaitUntil(std::function<bool()> condition) {
    return {WaitKind::Condition, 0.0, std::move(condition)};
}
inline WaitAwaiter WaitWhile(std::function<bool()> condition) {
    return {WaitKind::Condition, 0.0, [c = std::move(condition)] { return !c(); }};
}

struct FrameClock;

// Owns every running routine of a scene and resumes them in the frame's routine phases.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const FrameClock& clock) : clock_(clock) {}
    ~RoutineScheduler();

    RoutineHandle Start(Component& owner, Routine routine);
    void Stop(RoutineHandle& handle);
    void StopAll(Component& owner);
    // Hands `owner`'s routines to `to` (a scene move), each keeping what it still has to wait.
    void MoveOwned(Component& owner, RoutineScheduler& to);

    // After the frame's updates: time, frame and condition waits.
    void ResumeFramePhase();
    // After the frame is drawn.
    void ResumeEndOfFramePhase();
    size_t Count() const { return routines_.size(); }

private:
    friend struct WaitAwaiter;
    friend struct Routine::ChildAwaiter;

    std::shared_ptr<RoutineState> Launch(Component& owner, Routine::Handle coroutine);
    void Suspend(RoutineState& state, const WaitAwaiter& wait);
    bool IsDue(const RoutineState& state) const;
    void Resume(RoutineState& state);
    void MarkStopped(RoutineState& state);
    void Sweep();
    void Destroy(RoutineState& state);

    const FrameClock& clock_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    uint64_t endOfFramePhase_ = 0;
    bool sweepNeeded_ = false;
};

}  // namespace stackfort
