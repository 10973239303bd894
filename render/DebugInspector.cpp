/*
 * Draws a debugging window over a running scene and writes changes made there straight into the
 * scene's objects. Draw shows the timings and object tree first, then the selection, so an object
 * clicked in DrawTree has its details shown by DrawSelection in the same frame. Component fields
 * pass through data documents in both directions: DrawField picks a widget from the kind of value
 * read back, and Edit hands the new value to a SceneLoader. A refusal recorded by Edit stays in
 * the members, where DrawField looks for it each frame.
 */
#include "render/DebugInspector.h"

#include <filesystem>

#include <imgui.h>
#include <imgui_stdlib.h>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/DataView.h"
#include "platform/core/DataWriter.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "render/Renderer.h"

namespace stackfort {
namespace {

// Longer read-backs (long lists, event bindings) are cut to keep the window readable.
constexpr size_t kShownTextLimit = 160;

// Uses the field's own write function, so the inspector handles a field by the data it produces
// and needs no knowledge of its C++ type.
DataDocument ReadBack(const Component& component, const FieldInfo& field) {
    return DataDocument::Write([&](DataWriter& out) { field.write(&component, out); });
}

// A list of 2 to 4 numbers, as vectors and colours read back.
bool IsSmallVector(DataView value) {
    // The upper bound matches the four-float buffer in DrawField, so raising one means raising the
    // other.
    if (!value.IsList() || value.Size() < 2 || value.Size() > 4) return false;
    for (size_t i = 0; i < value.Size(); ++i) {
        if (!value[i].IsNumber()) return false;
    }
    return true;
}

}  // namespace

bool DebugInspector::AddFont(std::string& error) {
    // Checked first because ImGui by default asserts on a font file it cannot open, instead of
    // only reporting failure.
    if (!std::filesystem::exists(kFontFile)) {
        error = std::string("the inspector font is missing: ") + kFontFile;
        return false;
    }
    ImGui::GetIO().Fonts->AddFontFromFileTTF(kFontFile, 15.0f);
    return true;
}

void DebugInspector::Draw(Scene& scene, const RenderTimings& timings, double uiMs, double frameMs) {
    // A running average, with 0.0 meaning no sample yet: after a steady 16 ms, one 26 ms frame
    // moves it to 17. It is updated before the visibility test, so the figure is current when the
    // window opens.
    smoothedFrameMs_ = smoothedFrameMs_ == 0.0 ? frameMs : smoothedFrameMs_ * 0.9 + frameMs * 0.1;
    if (!visible_) return;
    ImGui::SetNextWindowPos({8, 8}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({360, 520}, ImGuiCond_FirstUseEver);
    // Begin returns false while the window is collapsed, yet ImGui still requires the matching
    // End. The window's close button clears visible_.
    if (!ImGui::Begin("Inspector (F1)", &visible_)) {
        ImGui::End();
        return;
    }
    ImGui::Text("frame %.2f ms (%.0f fps)", smoothedFrameMs_,
                smoothedFrameMs_ > 0 ? 1000.0 / smoothedFrameMs_ : 0.0);
    ImGui::Text("collect %.2f  shadows %.2f  scene %.2f ms", timings.collectMs, timings.shadowMs,
                timings.mainMs);
    ImGui::Text("edge smoothing %.2f  ui %.2f ms", timings.smoothingMs, uiMs);
    ImGui::Text("%zu instances in %zu draw calls, %zu objects", timings.instances,
                timings.drawCalls, scene.objects().size());
    ImGui::SliderFloat("time scale", &scene.time().timeScale, 0.0f, 4.0f, "%.2f");
    ImGui::Text("game time %.2f s, frame %llu", scene.time().time,
                static_cast<unsigned long long>(scene.time().frameCount));
    ImGui::Separator();
    if (ImGui::BeginChild("tree", {0, ImGui::GetContentRegionAvail().y * 0.5f}, true)) {
        // Starts from objects without a parent only, as DrawTree reaches the others through their
        // parents.
        for (const auto& object : scene.objects()) {
            if (!object->transform().parent()) DrawTree(*object);
        }
    }
    ImGui::EndChild();
    DrawSelection();
    ImGui::End();
}

void DebugInspector::DrawTree(GameObject& object) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (object.transform().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
    if (!object.activeInHierarchy())
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The object's address serves as the ID, so objects with equal names stay separate nodes. The
    // name goes through "%s" so that a percent sign in it is not read as a format.
    const bool open = ImGui::TreeNodeEx(&object, flags, "%s", object.name().c_str());
    // Popped before the children are drawn, so each one chooses its own colour.
    if (!object.activeInHierarchy()) ImGui::PopStyleColor();
    // Both queries refer to the last item drawn, so they must come before the recursion. A click
    // that opens or closes the node does not select it.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &object;
    // A closed node pushed nothing, so TreePop must be skipped for it.
    if (!open) return;
    for (Transform* child : object.transform().children())
        DrawTree(child->gameObject());
    ImGui::TreePop();
}

void DebugInspector::DrawSelection() {
    GameObject* object = selected_.get();
    if (!object) {
        ImGui::TextDisabled("select an object");
        return;
    }
    // Labels such as "position" repeat for every object; this ID keeps widget state from passing
    // to the next selection.
    ImGui::PushID(object);
    // The object's own flag, not the inherited one: an object under an inactive parent can be
    // ticked here and still be greyed in the tree.
    bool active = object->activeSelf();
    if (ImGui::Checkbox(object->name().c_str(), &active)) object->SetActive(active);
    ImGui::SameLine();
    ImGui::TextDisabled("layer %d", object->layer());
    Transform& transform = object->transform();
    glm::vec3 position = transform.localPosition();
    // The widget changes a local copy and returns true only on a change, so the setters are not
    // called every frame.
    if (ImGui::DragFloat3("position", glm::value_ptr(position), 0.05f))
        transform.SetLocalPosition(position);
    glm::vec3 euler = transform.localEulerAngles();
    if (ImGui::DragFloat3("rotation", glm::value_ptr(euler), 0.5f))
        transform.SetLocalEulerAngles(euler);
    glm::vec3 scale = transform.localScale();
    if (ImGui::DragFloat3("scale", glm::value_ptr(scale), 0.01f)) transform.SetLocalScale(scale);

    for (const auto& component : object->components()) {
        const TypeInfo& type = component->type();
        // Keeps two components of the same type on one object apart, as their labels are
        // identical.
        ImGui::PushID(component.get());
        bool enabled = component->enabled();
        if (ImGui::Checkbox("##enabled", &enabled)) component->SetEnabled(enabled);
        ImGui::SameLine();
        if (ImGui::TreeNode(type.Name().c_str())) {
            for (const FieldInfo& field : type.Fields())
                DrawField(*component, field);
            for (const OperationInfo& operation : type.Operations()) {
                // Operations that need an argument are only listed with its kind, since there is
                // no widget to enter one.
                if (operation.argument != ValueKind::None) {
                    ImGui::TextDisabled("%s(%s)", operation.name.c_str(),
                                        ValueKindName(operation.argument));
                } else if (ImGui::SmallButton(operation.name.c_str())) {
                    operation.call(*component, Value{});
                }
            }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    ImGui::PopID();
}

void DebugInspector::DrawField(Component& component, const FieldInfo& field) {
    // Read afresh each frame, so changes made by the game show too, and a refused edit falls back
    // to the field's real value.
    const DataDocument current = ReadBack(component, field);
    const DataView value = current.view();
    const char* label = field.name.c_str();
    ImGui::PushID(&field);
    if (value.IsBool()) {
        bool edited = value.AsBool();
        // As in the branches below, the widget works on a copy, and the field changes only through
        // Edit.
        if (ImGui::Checkbox(label, &edited))
            Edit(component, field,
                 DataDocument::Write([&](DataWriter& out) { out.Bool(edited); }).view());
    } else if (value.IsInteger()) {
        int edited = static_cast<int>(value.AsInteger());
        if (ImGui::DragInt(label, &edited))
            Edit(component, field,
                 DataDocument::Write([&](DataWriter& out) { out.Integer(edited); }).view());
    } else if (value.IsNumber()) {
        float edited = static_cast<float>(value.AsNumber());
        if (ImGui::DragFloat(label, &edited, 0.05f))
            Edit(component, field,
                 DataDocument::Write([&](DataWriter& out) { out.Number(edited); }).view());
    } else if (value.IsText()) {
        // Texts (names, object paths) take effect on Enter: a half-typed one is rarely valid.
        std::string edited = value.AsText();
        // The string is rebuilt every frame, but ImGui keeps its own text while the box is active,
        // so typing is not lost.
        if (ImGui::InputText(label, &edited, ImGuiInputTextFlags_EnterReturnsTrue))
            Edit(component, field,
                 DataDocument::Write([&](DataWriter& out) { out.Text(edited); }).view());
    } else if (IsSmallVector(value)) {
        float edited[4] = {};
        const int count = static_cast<int>(value.Size());
        for (int i = 0; i < count; ++i)
            edited[i] = static_cast<float>(value[i].AsNumber());
        if (ImGui::DragScalarN(label, ImGuiDataType_Float, edited, count, 0.05f)) {
            // Writes the whole list even if one number moved: dragging the second of (1, 2, 3) to
            // 5 sends (1, 5, 3).
            Edit(component, field, DataDocument::Write([&](DataWriter& out) {
                                       out.BeginList();
                                       for (int i = 0; i < count; ++i)
                                           out.Number(edited[i]);
                                       out.EndList();
                                   }).view());
        }
    } else {
        // Any other kind is read-only; a text of 200 characters shows as its first 160 and three
        // dots.
        std::string text = current.Text();
        if (text.size() > kShownTextLimit) text = text.substr(0, kShownTextLimit) + "...";
        ImGui::TextDisabled("%s", label);
        ImGui::SameLine();
        ImGui::TextWrapped("%s", text.c_str());
    }
    // Both are compared because components of one type share their FieldInfo, and the message
    // would otherwise appear under each of them.
    if (refusedField_ == &field && refusedComponent_.get() == &component)
        ImGui::TextColored({1.0f, 0.45f, 0.35f, 1.0f}, "%s", refusal_.c_str());
    ImGui::PopID();
}

void DebugInspector::Edit(Component& component, const FieldInfo& field, DataView value) {
    // A new loader for each edit, so the errors read below belong to this edit alone.
    SceneLoader editor(noTypes_, {});
    if (editor.SetField(component, field, value)) {
        // Accepting a different field leaves the earlier message standing.
        if (refusedField_ == &field) refusedField_ = nullptr;
        return;
    }
    refusedField_ = &field;
    refusedComponent_ = &component;
    refusal_ = editor.errors().empty() ? "refused" : editor.errors().front();
}

}  // namespace stackfort
