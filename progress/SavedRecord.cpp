/*
 * Moves a group of keys between the saved progress and the component fields it points at. The
 * first field added is the presence key, so the order of the Field calls matters.
 */
#include "progress/SavedRecord.h"

#include <cassert>

namespace stackfort {

bool SavedRecord::IsSaved() const {
    assert(!fields_.empty() && "a saved record needs at least its presence key");
    // Has looks up the name alone, so the int type here also serves a float first field.
    return !fields_.empty() && progress_.Has(ComposedKey<int>{fields_.front().key});
}

bool SavedRecord::LoadOrCreate() {
    if (IsSaved()) {
        Load();
        return true;
    }
    // On a first run the values the fields already hold become the saved ones, so set defaults
    // before calling.
    Save();
    return false;
}

void SavedRecord::Load() {
    for (Entry& entry : fields_) {
        // The pointer type held by the variant selects the int or float read.
        if (int** integer = std::get_if<int*>(&entry.field))
            **integer = progress_.Get(ComposedKey<int>{entry.key});
        else
            *std::get<float*>(entry.field) = progress_.Get(ComposedKey<float>{entry.key});
    }
}

void SavedRecord::Save() const {
    for (const Entry& entry : fields_) {
        if (int* const* integer = std::get_if<int*>(&entry.field))
            progress_.Set(ComposedKey<int>{entry.key}, **integer);
        else
            progress_.Set(ComposedKey<float>{entry.key}, *std::get<float*>(entry.field));
    }
}

}  // namespace stackfort
