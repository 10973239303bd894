#pragma once

#include <string>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Object.h"

namespace stackfort {

class Component;
class DataView;
class GameObject;
class Scene;
struct FieldInfo;
struct RenderTimings;

// The F1 window: frame time and where it goes, the time scale, the object tree, and for the
// selected object its transform, active flag and components with their declared fields and
// operations (operations without an argument can be called from here). Fields show their
// values; numbers, truth values and texts can be edited, each edit read and checked as the
// scene file's value would be, so a refused one leaves the field as it was.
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
    void DrawField(Component& component, const FieldInfo& field);
    void Edit(Component& component, const FieldInfo& field, DataView value);

    bool visible_ = false;
    Ref<GameObject> selected_;
    // Edits name no component types: numbers, truth values and texts only.
    ComponentRegistry noTypes_;
    // The last refused edit, shown under its field.
    const FieldInfo* refusedField_ = nullptr;
    Ref<Component> refusedComponent_;
    std::string refusal_;
    double smoothedFrameMs_ = 0.0;
};

}  // namespace stackfort
