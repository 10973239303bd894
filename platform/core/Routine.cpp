/*
 * Runs coroutines for one scene by polling. Launch binds a coroutine to a shared RoutineState,
 * Resume runs it up to its next co_await, and the awaiter records on that state what to wait for.
 * The two phase methods then walk the list once a frame and resume what is due. Stopping a routine
 * only marks it, so a routine may stop itself or its owner while its own code is on the stack. The
 * coroutine frames are freed later, by Sweep at the end of a phase or by the scheduler's
 * destructor.
 */
#include "platform/core/Routine.h"

#include <algorithm>
#include <exception>

#include "platform/core/Assert.h"
#include "platform/core/Component.h"
#include "platform/core/FrameClock.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace stackfort {

namespace {
// Float deltas summed into the clock would otherwise make a 0.1 s wait miss its frame.
constexpr double kTimeTolerance = 1e-6;
}  // namespace

// Called while the exception is being handled, so the bare throw raises it again just to sort it
// by type. Returning normally sends the coroutine to its final suspend point: it counts as
// finished, and a parent awaiting it carries on. The source is left empty when the routine was
// stopped during its own run and has no owner any more.
void Routine::promise_type::unhandled_exception() {
    const std::string source = state && state->owner ? LogSource(*state->owner) : "";
    try {
        throw;
    } catch (const std::exception& error) {
        LogError(source, "a routine stopped on an error: {}", error.what());
    } catch (...) {
        LogError(source, "a routine stopped on an unknown error");
    }
}

// Returning false lets the parent continue at once, true leaves it suspended. The child runs
// immediately up to its first wait, so a child that never waits costs the parent no frame.
bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    STACKFORT_ASSERT(parent.promise().state, "a routine awaited another outside StartRoutine");
    STACKFORT_ASSERT(child, "a routine awaited an empty (moved-from) routine");
    RoutineState& parentState = *parent.promise().state;
    if (!parentState.owner) {  // the parent was stopped: the child never starts
        // The awaiter took this handle out of its Routine and no state holds it yet, so the frame
        // has to be freed here.
        child.destroy();
        parentState.wait = WaitKind::None;
        return true;
    }
    RoutineScheduler& scheduler = *parentState.scheduler;
    std::shared_ptr<RoutineState> childState = scheduler.Launch(*parentState.owner, child);
    scheduler.Resume(*childState);
    // The parent link is set only after this check. During the first Resume the child therefore
    // has no parent to wake, which matters because the parent is still running at that point.
    if (childState->finished) return false;
    parentState.wait = WaitKind::Child;
    childState->parent = &parentState;
    parentState.child = std::move(childState);
    return true;
}

void WaitAwaiter::await_suspend(Routine::Handle routine) {
    STACKFORT_ASSERT(routine.promise().state, "a routine waited outside StartRoutine");
    RoutineState& state = *routine.promise().state;
    state.scheduler->Suspend(state, *this);
}

// Also true for a routine that is suspended in a wait. Once the scheduler has swept the state and
// nothing else holds it, the lock fails and the answer is false.
bool RoutineHandle::IsRunning() const {
    const auto state = state_.lock();
    return state && !state->finished && !state->stopped;
}

// MarkStopped takes each state off its owner's list first, so an owner that outlives the scheduler
// keeps no pointer to a freed state. Finished routines still in the list need destroy() too, as
// they stay suspended at their final point.
RoutineScheduler::~RoutineScheduler() {
    for (auto& state : routines_) {
        MarkStopped(*state);
        state->coroutine.destroy();
    }
}

// Release makes this function the owner of the frame, so each early return with a live coroutine
// must destroy it. After Launch the scheduler owns it. The routine runs up to its first wait
// before the caller gets the handle.
RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    Routine::Handle coroutine = routine.Release();
    STACKFORT_ASSERT(coroutine, "{}: StartRoutine of an empty (moved-from) routine",
                     LogSource(owner));
    STACKFORT_ASSERT(!owner.IsDestroyed(), "{}: StartRoutine after its destruction",
                     LogSource(owner));
    if (!coroutine) return {};
    if (owner.IsDestroyed()) {
        coroutine.destroy();
        return {};
    }
    // Whether the object is active depends on the scene and the play, so this is reported, not
    // asserted; the routine never runs, as it would stop at once anyway.
    if (!owner.gameObject().activeInHierarchy()) {
        LogWarning(LogSource(owner), "cannot start a routine while inactive");
        coroutine.destroy();
        return {};
    }
    std::shared_ptr<RoutineState> state = Launch(owner, coroutine);
    Resume(*state);
    return RoutineHandle(state);
}

// Registers the routine without running it; callers follow with Resume. The scheduler's list
// shares ownership of the state, while the owner's list and the promise hold plain pointers. These
// stay valid because the state leaves the owner's list, and its frame is destroyed, before the
// scheduler lets go of it.
std::shared_ptr<RoutineState> RoutineScheduler::Launch(Component& owner,
                                                       Routine::Handle coroutine) {
    auto state = std::make_shared<RoutineState>();
    state->coroutine = coroutine;
    state->owner = &owner;
    state->scheduler = this;
    coroutine.promise().state = state.get();
    routines_.push_back(state);
    owner.routines_.push_back(state.get());
    return state;
}

// A routine that stops itself this way keeps running to its next co_await and is not resumed after
// that.
void RoutineScheduler::Stop(RoutineHandle& handle) {
    if (auto state = handle.state_.lock()) {
        STACKFORT_ASSERT(state->scheduler == this, "a routine handle stopped in another scene");
        MarkStopped(*state);
    }
    handle.Reset();
}

void RoutineScheduler::StopAll(Component& owner) {
    // The list is taken out first because MarkStopped erases from the owner's list, which would
    // invalidate this loop. Clearing each state's owner makes MarkStopped skip that search.
    const std::vector<RoutineState*> owned = std::move(owner.routines_);
    owner.routines_.clear();
    for (RoutineState* state : owned) {
        state->owner = nullptr;
        MarkStopped(*state);
    }
}

// Wake times are absolute on the old clock, so they are shifted by the difference between the
// clocks. With 100 here and 5 there the shift is -95: a wake time of 103 becomes 8, still 3
// seconds away. Children have the same owner and so move along with their parents.
void RoutineScheduler::MoveOwned(Component& owner, RoutineScheduler& to) {
    const double timeShift = to.clock_.time - clock_.time;
    const double unscaledShift = to.clock_.unscaledTime - clock_.unscaledTime;
    for (RoutineState* state : owner.routines_) {
        auto found = std::find_if(routines_.begin(), routines_.end(),
                                  [&](const auto& kept) { return kept.get() == state; });
        if (found == routines_.end()) continue;
        std::shared_ptr<RoutineState> moved = std::move(*found);
        routines_.erase(found);
        if (moved->wait == WaitKind::Seconds) moved->wakeTime += timeShift;
        if (moved->wait == WaitKind::RealSeconds) moved->wakeTime += unscaledShift;
        // Whatever the wait, it resumes no earlier than the new scene's next frame.
        moved->suspendFrame = to.clock_.frameCount;
        // Phases are counted by each scheduler on its own, so the old number cannot be compared
        // with the destination's counter.
        moved->endOfFramePhase = to.endOfFramePhase_ + 1;
        moved->scheduler = &to;
        to.routines_.push_back(std::move(moved));
    }
}

// Can be called again on the same state without harm. It unlinks the state from its owner and
// stops the awaited child as well, but frees nothing.
void RoutineScheduler::MarkStopped(RoutineState& state) {
    if (state.owner) {
        auto& owned = state.owner->routines_;
        owned.erase(std::remove(owned.begin(), owned.end(), &state), owned.end());
        state.owner = nullptr;
    }
    // Resume also sends finished routines through here to take them off their owner's list; those
    // are not flagged as stopped.
    if (!state.finished) state.stopped = true;
    if (state.child) {
        state.child->parent = nullptr;
        MarkStopped(*state.child);
    }
    sweepNeeded_ = true;
}

void RoutineScheduler::Suspend(RoutineState& state, const WaitAwaiter& wait) {
    state.wait = wait.kind;
    state.suspendFrame = clock_.frameCount;
    // ResumeEndOfFramePhase raises the counter before it compares. A wait begun at 7 gets 8 and is
    // due in the coming phase; one begun during phase 8 gets 9 and is passed over until the next
    // frame.
    state.endOfFramePhase = endOfFramePhase_ + 1;
    state.condition = wait.condition;
    if (wait.kind == WaitKind::Seconds) state.wakeTime = clock_.time + wait.seconds;
    if (wait.kind == WaitKind::RealSeconds) state.wakeTime = clock_.unscaledTime + wait.seconds;
}

bool RoutineScheduler::IsDue(const RoutineState& state) const {
    const bool laterFrame = clock_.frameCount > state.suspendFrame;
    switch (state.wait) {
        case WaitKind::Seconds:
            // For a wake time of 0.1, a clock at 0.0999995 is already enough, since adding the
            // tolerance gives 0.1000005.
            return laterFrame && clock_.time + kTimeTolerance >= state.wakeTime;
        case WaitKind::RealSeconds:
            return laterFrame && clock_.unscaledTime + kTimeTolerance >= state.wakeTime;
        case WaitKind::NextFrame:
            return laterFrame;
        case WaitKind::Condition:
            // The frame test comes first, so the condition is not called in the frame that began
            // the wait.
            return laterFrame && state.condition();
        case WaitKind::Child:
            // Resume normally wakes the parent directly when its child finishes. This poll covers
            // a child that ended without doing so, for instance by being stopped.
            return state.child->finished || state.child->stopped;
        case WaitKind::EndOfFrame:
        case WaitKind::None:
            return false;
    }
    return false;
}

// Runs the routine to its next wait or its end. The caller must make sure the state stays alive,
// since the routine may stop itself or start others meanwhile.
void RoutineScheduler::Resume(RoutineState& state) {
    // A routine's owner stops it on deactivation and destruction; one that outlives its owner
    // would run on freed memory.
    STACKFORT_ASSERT(state.owner && !state.owner->IsDestroyed(),
                     "a routine resumed after its owner was destroyed");
    STACKFORT_ASSERT(!state.running && !state.coroutine.done(),
                     "a routine resumed while running or after it finished");
    // The old wait is cleared before resuming, because the next co_await fills these same fields
    // during resume(). Clearing them afterwards would lose the new wait.
    state.wait = WaitKind::None;
    state.condition = nullptr;
    if (state.child) state.child->parent = nullptr;
    state.child.reset();
    state.running = true;
    state.coroutine.resume();
    state.running = false;
    if (state.coroutine.done()) {
        state.finished = true;
        if (state.owner) MarkStopped(state);
        sweepNeeded_ = true;
        // A waiting parent resumes in the same call, so a chain of nested routines unwinds within
        // one frame. A parent that was stopped meanwhile is left alone.
        RoutineState* parent = std::exchange(state.parent, nullptr);
        if (parent && parent->wait == WaitKind::Child && !parent->stopped && !parent->running) {
            Resume(*parent);
        }
    }
}

void RoutineScheduler::ResumeFramePhase() {
    // Indexed: routines started while we iterate are appended and must not invalidate us.
    for (size_t i = 0; i < routines_.size(); ++i) {
        // The copy keeps the state alive and reachable even if Resume appends to routines_ and the
        // vector reallocates.
        const std::shared_ptr<RoutineState> state = routines_[i];
        if (state->stopped || state->finished || state->running) continue;
        if (IsDue(*state)) Resume(*state);
    }
    Sweep();
}

// Handles only EndOfFrame waits, which IsDue reports as not due. The counter must go up before the
// loop for the comparison with the number stored by Suspend to work.
void RoutineScheduler::ResumeEndOfFramePhase() {
    ++endOfFramePhase_;
    for (size_t i = 0; i < routines_.size(); ++i) {
        const std::shared_ptr<RoutineState> state = routines_[i];
        if (state->stopped || state->finished || state->running) continue;
        if (state->wait == WaitKind::EndOfFrame && state->endOfFramePhase <= endOfFramePhase_) {
            Resume(*state);
        }
    }
    Sweep();
}

// Finished and stopped states leave the list before any frame is destroyed. Destroying a frame
// runs the destructors of its locals, and those may start or stop other routines and so change
// routines_. A state that is still running is kept for a later sweep.
void RoutineScheduler::Sweep() {
    if (!sweepNeeded_) return;
    sweepNeeded_ = false;
    std::vector<std::shared_ptr<RoutineState>> done;
    auto isDone = [](const std::shared_ptr<RoutineState>& s) {
        return (s->finished || s->stopped) && !s->running;
    };
    for (auto& state : routines_) {
        if (isDone(state)) done.push_back(state);
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), isDone), routines_.end());
    for (auto& state : done)
        Destroy(*state);
    if (std::any_of(routines_.begin(), routines_.end(), isDone)) sweepNeeded_ = true;
}

void RoutineScheduler::Destroy(RoutineState& state) {
    if (state.owner) MarkStopped(state);
    state.coroutine.destroy();
    // The state can outlive its frame, for instance while a parent still holds it as its child, so
    // the dead handle is cleared.
    state.coroutine = {};
}

}  // namespace stackfort
