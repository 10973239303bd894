/*
 * Forwards reads and writes by name to the scene's store, behind the typed templates of Progress.
 * The null test sits in each call here, so callers need none.
 */
#include "progress/Progress.h"

#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/store/SaveStore.h"

namespace stackfort {

Progress Progress::Of(const Component& component) {
    return Progress(component.scene().store());
}

bool Progress::HasName(std::string_view name) const {
    return store_ && store_->HasKey(name);
}

int Progress::GetInt(std::string_view name) const {
    // Without a store this 0 looks like a saved 0; HasName tells them apart.
    return store_ ? store_->GetInt(name) : 0;
}

float Progress::GetFloat(std::string_view name) const {
    return store_ ? store_->GetFloat(name) : 0.0f;
}

void Progress::SetInt(std::string_view name, int value) const {
    if (store_) store_->SetInt(name, value);
}

void Progress::SetFloat(std::string_view name, float value) const {
    if (store_) store_->SetFloat(name, value);
}

}  // namespace stackfort
