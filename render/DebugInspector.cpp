#include "render/DebugInspector.h"

#include <filesystem>

#include <imgui.h>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "render/Renderer.h"

namespace stackfort {

bool DebugInspector::AddFont(std::string& error) {
    if (!std::filesystem::exists(kFontFile)) {
        error = std::string("the inspector font is missing: ") + kFontFile;
        return false;
    }
    ImGui::GetIO().Fonts->AddFontFromFileTTF(kFontFile, 15.0f);
    return true;
}

void DebugInspector::Draw(Scene& scene, const RenderTimings& timings, double uiMs, double frameMs) {
    smoothedFrameMs_ = smoothedFrameMs_ == 0.0 ? frameMs : smoothedFrameMs_ * 0.9 + frameMs * 0.1;
    if (!visible_) return;
    ImGui::SetNextWindowPos({8, 8}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({360, 520}, ImGuiCond_FirstUseEver);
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
    const bool open = ImGui::TreeNodeEx(&object, flags, "%s", object.name().c_str());
    if (!object.activeInHierarchy()) ImGui::PopStyleColor();
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &object;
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
    ImGui::PushID(object);
    bool active = object->activeSelf();
    if (ImGui::Checkbox(object->name().c_str(), &active)) object->SetActive(active);
    ImGui::SameLine();
    ImGui::TextDisabled("layer %d", object->layer());
    Transform& transform = object->transform();
    glm::vec3 position = transform.localPosition();
    if (ImGui::DragFloat3("position", glm::value_ptr(position), 0.05f))
        transform.SetLocalPosition(position);
    glm::vec3 euler = transform.localEulerAngles();
    if (ImGui::DragFloat3("rotation", glm::value_ptr(euler), 0.5f))
        transform.SetLocalEulerAngles(euler);
    glm::vec3 scale = transform.localScale();
    if (ImGui::DragFloat3("scale", glm::value_ptr(scale), 0.01f)) transform.SetLocalScale(scale);

    for (const auto& component : object->components()) {
        const TypeInfo& type = component->type();
        ImGui::PushID(component.get());
        bool enabled = component->enabled();
        if (ImGui::Checkbox("##enabled", &enabled)) component->SetEnabled(enabled);
        ImGui::SameLine();
        if (ImGui::TreeNode(type.Name().c_str())) {
            for (const FieldInfo& field : type.Fields())
                ImGui::BulletText("%s", field.name.c_str());
            for (const OperationInfo& operation : type.Operations()) {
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

}  // namespace stackfort
