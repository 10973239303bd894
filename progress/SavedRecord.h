#pragma once

#include <string>
#include <variant>
#include <vector>

#include "progress/Progress.h"

namespace stackfort {

// Several keys of one component saved as a whole, the first one deciding the first run:
//
//   SavedRecord(Progress::Of(*this)).Field(keys::LevelHospital, level)
//                                    .Field(keys::CostHospitalLeveling, cost)
//                                    .LoadOrCreate();
//
// The record points at the component's fields, so build it where the fields live and do not keep
// it past them.
class SavedRecord {
public:
    explicit SavedRecord(Progress progress) : progress_(progress) {}

    template <SavedKey K>
    SavedRecord& Field(const K& key, typename K::Value& field) {
        fields_.push_back({std::string(key.Name()), &field});
        return *this;
    }

    // With the presence key saved, loads every field; without it, saves every field from its
    // current value. Returns whether the record was loaded.
    bool LoadOrCreate();
    void Load();
    void Save() const;
    bool IsSaved() const;

private:
    struct Entry {
        std::string key;
        std::variant<int*, float*> field;
    };

    Progress progress_;
    std::vector<Entry> fields_;
};

}  // namespace stackfort
