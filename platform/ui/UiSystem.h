#pragma once

// The user-interface service of a scene: the screen size, the canvases, pointer routing and
// the immediate-mode overlay.
//
// For the frontend, each frame before Scene::Step:
//   SetScreenSize(drawable pixels) when it changes (cameras take theirs separately);
//   QueuePointer(id, position, phase) for every touch / mouse event (positions in pixels,
//   origin at the lower left); they are routed at the start of the frame (input phase).
// After Step: draw CanvasesInDrawOrder() (each canvas's GraphicsInDrawOrder(): UiImage and
// UiText, at their ScreenRect() tinted with DrawColour(); a world-space canvas's elements at
// their CanvasRect() through Canvas::CanvasToWorld(), in the 3D pass), then replay
// overlay().draws(). Sliders and buttons are drawn through the images and texts they are made
// of. Only screen-space canvases receive pointer events.

#include <functional>
#include <map>
#include <set>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Object.h"
#include "platform/core/SceneSystem.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/PointerEvents.h"

namespace stackfort {

class Canvas;
class Component;
class GameObject;
class Scene;
class UiGraphic;

enum class PointerPhase { Down, Move, Up };
enum class UiKey { Enter, Escape };

class UiSystem : public SceneSystem {
public:
    static constexpr glm::vec2 kDefaultScreenSize{1080.0f, 1920.0f};

    explicit UiSystem(Scene& scene);

    glm::vec2 screenSize() const { return screenSize_; }
    // Sizes below one pixel are raised to one.
    void SetScreenSize(glm::vec2 pixels);

    // Canvases join while enabled.
    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);
    // Bottom first: by sort order, then in the order they were enabled.
    std::vector<Canvas*> CanvasesInDrawOrder() const;

    void QueuePointer(int pointerId, glm::vec2 position, PointerPhase phase);
    // Sees every queued pointer event as it arrives (recording a session's input).
    using PointerObserver = std::function<void(int pointerId, glm::vec2 position, PointerPhase)>;
    void SetPointerObserver(PointerObserver observer) { observer_ = std::move(observer); }
    // A layer above every canvas (the advert mediation's screens) that sees each press first.
    // A press it takes, with the moves and the release of that pointer, reaches no element.
    using PointerInterceptor = std::function<bool(glm::vec2 position)>;
    void SetPointerInterceptor(PointerInterceptor interceptor) {
        interceptor_ = std::move(interceptor);
    }
    // The same layer for keys: a key it takes reaches no button.
    using KeyInterceptor = std::function<bool(UiKey key)>;
    void SetKeyInterceptor(KeyInterceptor interceptor) { keyInterceptor_ = std::move(interceptor); }
    // The topmost element that accepts the pointer at a screen position, or null.
    UiGraphic* Raycast(glm::vec2 screenPosition) const;
    // A key for the buttons, handled at the start of the frame with the pointers: it presses
    // the topmost shown, interactable button that takes it within the topmost shown window (its
    // OK or Close), or, with no window up, among the rest (the HUD's pause). A window with no
    // button for the key swallows it.
    void QueueKey(UiKey key) { keys_.push_back(key); }

    // A callback run once per frame in the render phase while `owner` is active and enabled;
    // it goes away with its owner.
    using OverlayCallback = std::function<void(Overlay&)>;
    void AddOverlay(Component& owner, OverlayCallback callback);
    void RemoveOverlays(const Component& owner);
    const Overlay& overlay() const { return overlay_; }

    void OnFrameStart() override;
    void OnRender() override;

private:
    struct QueuedPointer {
        int id;
        glm::vec2 position;
        PointerPhase phase;
    };
    // What a pressed pointer is talking to.
    struct Press {
        PointerEventData data;
        Ref<Component> down;
        Ref<Component> drag;
        Ref<Component> up;
        Ref<Component> click;
    };
    struct OverlayEntry {
        Ref<Component> owner;
        OverlayCallback callback;
    };

    void Dispatch(const QueuedPointer& event);
    bool Intercepted(const QueuedPointer& event);
    bool PressKey(UiKey key);
    // The screen-space canvases' elements, the last drawn first.
    std::vector<UiGraphic*> ScreenGraphicsTopFirst() const;
    void PointerDown(int id, glm::vec2 position);
    void PointerMove(int id, glm::vec2 position);
    void PointerUp(int id, glm::vec2 position);

    glm::vec2 screenSize_ = kDefaultScreenSize;
    std::vector<Canvas*> canvases_;
    std::vector<QueuedPointer> queue_;
    std::vector<UiKey> keys_;
    PointerObserver observer_;
    PointerInterceptor interceptor_;
    KeyInterceptor keyInterceptor_;
    std::set<int> intercepted_;  // pointers pressed on the layer above
    std::map<int, Press> presses_;
    std::vector<OverlayEntry> overlays_;
    Overlay overlay_;
};

}  // namespace stackfort
