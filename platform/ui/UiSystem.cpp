/*
 * Routes queued pointers and keys to components at the start of a frame, and gathers overlay
 * drawing in the render phase. A press looks up its handlers once, through the graphic under it,
 * and keeps them in presses_ under the pointer's id, so moves and the release go to the same
 * components wherever the pointer wanders. Interceptors are asked before any element. Canvases are
 * held as plain pointers, so each must unregister before it is destroyed, while handlers and
 * overlay owners are held by Ref and checked before use.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiWindow.h"

namespace stackfort {

namespace {

// The first enabled component answering Handler on the object or its nearest ancestor.
template <class Handler>
Component* FindHandler(const GameObject* object) {
    // The walk goes upward, so a handler on the object itself wins over one on its parent. On one
    // object the earliest component in the list wins.
    for (const Transform* t = object ? &object->transform() : nullptr; t; t = t->parent()) {
        for (const auto& component : t->gameObject().components()) {
            if (component->isActiveAndEnabled() && dynamic_cast<Handler*>(component.get())) {
                return component.get();
            }
        }
    }
    return nullptr;
}

template <class Handler, class Call>
void Deliver(const Ref<Component>& target, Call call) {
    Component* component = target.get();
    // Checked at each delivery, because the target may have been destroyed or disabled since the
    // press began.
    if (!component || !component->isActiveAndEnabled()) return;
    if (auto* handler = dynamic_cast<Handler*>(component)) call(*handler);
}

// The root of the window the topmost graphic that lies in one belongs to, or null.
const GameObject* TopWindow(const std::vector<UiGraphic*>& topFirst) {
    for (const UiGraphic* graphic : topFirst) {
        // Graphics outside any window are passed over, so a HUD element drawn above a window does
        // not hide it from this search.
        if (const Component* window = FindHandler<UiWindow>(&graphic->gameObject()))
            return &window->gameObject();
    }
    return nullptr;
}

bool TakesKey(const UiButton* button, UiKey key) {
    if (!button || !button->isActiveAndEnabled() || !button->IsInteractable()) return false;
    return key == UiKey::Enter ? button->enterKey : button->escapeKey;
}

bool IsWithin(const GameObject& object, const GameObject& root) {
    // Starts at the object itself, so a button on the window's root counts as within it.
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        if (&t->gameObject() == &root) return true;
    }
    return false;
}

}  // namespace

UiSystem::UiSystem(Scene&) {
    overlay_.SetScreenSize(screenSize_);
}

void UiSystem::SetScreenSize(glm::vec2 pixels) {
    // Applied to each axis apart: 0 by 1920 becomes 1 by 1920.
    screenSize_ = glm::max(pixels, glm::vec2(1.0f));
    overlay_.SetScreenSize(screenSize_);
}

void UiSystem::Register(Canvas& canvas) {
    // Registering twice keeps the first place, which decides the order among equal sort orders.
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) {
        canvases_.push_back(&canvas);
    }
}

void UiSystem::Unregister(Canvas& canvas) {
    std::erase(canvases_, &canvas);
}

std::vector<Canvas*> UiSystem::CanvasesInDrawOrder() const {
    std::vector<Canvas*> ordered = canvases_;
    // Most frames find them in order already: a crowd's many canvases share one sort order.
    const auto below = [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; };
    // The sort must be stable, or canvases sharing a sort order could change places between
    // frames.
    if (!std::is_sorted(ordered.begin(), ordered.end(), below))
        std::stable_sort(ordered.begin(), ordered.end(), below);
    return ordered;
}

UiGraphic* UiSystem::Raycast(glm::vec2 screenPosition) const {
    const std::vector<Canvas*> canvases = CanvasesInDrawOrder();
    for (auto canvas = canvases.rbegin(); canvas != canvases.rend(); ++canvas) {
        if ((*canvas)->renderMode != CanvasRenderMode::ScreenSpace) continue;
        const std::vector<UiGraphic*> graphics = (*canvas)->GraphicsInDrawOrder();
        for (auto graphic = graphics.rbegin(); graphic != graphics.rend(); ++graphic) {
            // A graphic that refuses the pointer does not block it; the search goes on to those
            // beneath.
            if ((*graphic)->AcceptsPointer() && (*graphic)->ScreenRect().Contains(screenPosition)) {
                return *graphic;
            }
        }
    }
    return nullptr;
}

bool UiSystem::PressKey(UiKey key) {
    const std::vector<UiGraphic*> graphics = ScreenGraphicsTopFirst();
    const GameObject* window = TopWindow(graphics);
    for (const UiGraphic* graphic : graphics) {
        // Looks only on the graphic's own object, so a button needs a graphic beside it to hear
        // keys.
        UiButton* button = graphic->GetComponent<UiButton>();
        if (!TakesKey(button, key)) continue;
        // A window up keeps the keys to itself: nothing beneath it hears them, the HUD included.
        if (window && !IsWithin(button->gameObject(), *window)) continue;
        button->onClick.Invoke();
        // Leaves at once: one key presses one button, and the handler may have destroyed elements
        // that graphics still points to.
        return true;
    }
    return false;
}

std::vector<UiGraphic*> UiSystem::ScreenGraphicsTopFirst() const {
    std::vector<UiGraphic*> topFirst;
    const std::vector<Canvas*> canvases = CanvasesInDrawOrder();
    for (auto canvas = canvases.rbegin(); canvas != canvases.rend(); ++canvas) {
        if ((*canvas)->renderMode != CanvasRenderMode::ScreenSpace) continue;
        const std::vector<UiGraphic*> graphics = (*canvas)->GraphicsInDrawOrder();
        topFirst.insert(topFirst.end(), graphics.rbegin(), graphics.rend());
    }
    return topFirst;
}

void UiSystem::QueuePointer(int pointerId, glm::vec2 position, PointerPhase phase) {
    queue_.push_back(QueuedPointer{pointerId, position, phase});
    if (observer_) observer_(pointerId, position, phase);
}

void UiSystem::OnFrameStart() {
    // Handlers may queue more input; that waits for the next frame.
    std::vector<QueuedPointer> events;
    // Swapping empties queue_ before any handler runs, so events queued meanwhile cannot disturb
    // this loop.
    events.swap(queue_);
    for (const QueuedPointer& event : events)
        Dispatch(event);
    std::vector<UiKey> keys;
    // Taken after the pointers are done, so a key queued by a pointer handler is still handled
    // this frame, while one queued by a key handler waits.
    keys.swap(keys_);
    for (const UiKey key : keys) {
        if (!keyInterceptor_ || !keyInterceptor_(key)) PressKey(key);
    }
}

void UiSystem::Dispatch(const QueuedPointer& event) {
    if (Intercepted(event)) return;
    switch (event.phase) {
        case PointerPhase::Down:
            return PointerDown(event.id, event.position);
        case PointerPhase::Move:
            return PointerMove(event.id, event.position);
        case PointerPhase::Up:
            return PointerUp(event.id, event.position);
    }
}

bool UiSystem::Intercepted(const QueuedPointer& event) {
    if (event.phase == PointerPhase::Down) {
        // Each press is judged afresh; a mark left by a pointer whose release never came would
        // otherwise swallow this one.
        intercepted_.erase(event.id);
        if (!interceptor_ || !interceptor_(event.position)) return false;
        // A press the elements held ends for them: the layer above took the pointer over.
        if (presses_.contains(event.id)) PointerUp(event.id, event.position);
        intercepted_.insert(event.id);
        return true;
    }
    if (!intercepted_.contains(event.id)) return false;
    // The release is swallowed too, and only then is the pointer free again.
    if (event.phase == PointerPhase::Up) intercepted_.erase(event.id);
    return true;
}

void UiSystem::PointerDown(int id, glm::vec2 position) {
    // A press that never saw its release (a lost window focus) ends here first.
    if (presses_.contains(id)) PointerUp(id, position);
    Press press;
    press.data = PointerEventData{id, position, position, glm::vec2(0.0f)};
    if (const UiGraphic* hit = Raycast(position)) {
        const GameObject* object = &hit->gameObject();
        // Each kind is looked up apart, so a child may take the click while its parent takes the
        // drag.
        press.down = FindHandler<PointerDownHandler>(object);
        press.drag = FindHandler<DragHandler>(object);
        press.up = FindHandler<PointerUpHandler>(object);
        press.click = FindHandler<PointerClickHandler>(object);
    }
    // Copied before press is moved into the map, so the delivery does not depend on the map entry
    // surviving the handler.
    const Ref<Component> down = press.down;
    const PointerEventData data = press.data;
    // Stored even when nothing was hit; the empty targets make the later moves and release do
    // nothing.
    presses_[id] = std::move(press);
    Deliver<PointerDownHandler>(down, [&](PointerDownHandler& h) { h.OnPointerDown(data); });
}

void UiSystem::PointerMove(int id, glm::vec2 position) {
    auto found = presses_.find(id);
    if (found == presses_.end()) return;
    Press& press = found->second;
    // Must come before the position is overwritten: from (100, 50) to (110, 45) the delta is (10,
    // -5).
    press.data.delta = position - press.data.position;
    press.data.position = position;
    const Ref<Component> drag = press.drag;
    const PointerEventData data = press.data;
    Deliver<DragHandler>(drag, [&](DragHandler& h) { h.OnDrag(data); });
}

void UiSystem::PointerUp(int id, glm::vec2 position) {
    auto found = presses_.find(id);
    if (found == presses_.end()) return;
    Press press = std::move(found->second);
    // Removed before any handler runs, so code called from OnPointerUp or OnPointerClick finds the
    // pointer already released.
    presses_.erase(found);
    press.data.delta = position - press.data.position;
    press.data.position = position;
    Deliver<PointerUpHandler>(press.up, [&](PointerUpHandler& h) { h.OnPointerUp(press.data); });
    if (!press.click) return;
    const UiGraphic* hit = Raycast(position);
    // Handlers are compared, not graphics: releasing over another child of the same button still
    // clicks, sliding off it does not.
    if (hit && FindHandler<PointerClickHandler>(&hit->gameObject()) == press.click.get()) {
        Deliver<PointerClickHandler>(press.click,
                                     [&](PointerClickHandler& h) { h.OnPointerClick(press.data); });
    }
}

void UiSystem::AddOverlay(Component& owner, OverlayCallback callback) {
    overlays_.push_back(OverlayEntry{Ref<Component>(owner), std::move(callback)});
}

void UiSystem::RemoveOverlays(const Component& owner) {
    std::erase_if(overlays_, [&](const OverlayEntry& entry) {
        // Entries whose owner is gone are dropped along the way.
        return !entry.owner || entry.owner.get() == &owner;
    });
}

void UiSystem::OnRender() {
    overlay_.Clear();
    std::erase_if(overlays_, [](const OverlayEntry& entry) { return !entry.owner; });
    // By index and with a copy: a callback may add or remove overlays.
    for (size_t i = 0; i < overlays_.size(); ++i) {
        const OverlayEntry entry = overlays_[i];
        Component* owner = entry.owner.get();
        // A disabled owner is only skipped; its entry stays and draws again once enabled.
        if (!owner || !owner->isActiveAndEnabled()) continue;
        // Reset for each callback, so a matrix set by one does not carry over to the next.
        overlay_.SetMatrix(glm::mat4(1.0f));
        entry.callback(overlay_);
    }
}

}  // namespace stackfort
