#pragma once

#include <string>

#include "platform/core/Object.h"

namespace stackfort {

class GameObject;
class Scene;
struct RenderTimings;

// The F1 window: frame time and where it goes, the time scale, the object tree, and for the
// selected object its transform, active flag and components with their declared fields and
// operations (operations without an argument can be called from here).
class DebugInspector {
public:
    static constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // Adds the inspector's font to the current ImGui context as its default font; call it
    // before any other font is added.
    bool AddFont(std::string& error);

    void Toggle() { visible_ = !visible_; }
    bool visible() const { return visible_; }

    void Draw(Scene& scene, const RenderTimings& timings, double uiMs, double frameMs);

private:
    void DrawTree(GameObject& object);
    void DrawSelection();

    bool visible_ = false;
    Ref<GameObject> selected_;
    double smoothedFrameMs_ = 0.0;
};

}  // namespace stackfort
