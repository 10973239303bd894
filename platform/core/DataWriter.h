#pragma once

// Where a declared field writes its value when it is read back (the inspector, the determinism
// hash, an edit's undo): a small tree of nulls, truth values, numbers, texts, lists and records.
// References are written as the path of the object they point at.

#include <cstdint>
#include <string_view>

namespace stackfort {

class DataWriter {
public:
    virtual ~DataWriter() = default;

    virtual void Null() = 0;
    virtual void Bool(bool value) = 0;
    virtual void Integer(int64_t value) = 0;
    virtual void Number(double value) = 0;
    virtual void Text(std::string_view value) = 0;
    virtual void BeginList() = 0;
    virtual void EndList() = 0;
    // A record's members are written as a Key followed by its value.
    virtual void BeginRecord() = 0;
    virtual void Key(std::string_view key) = 0;
    virtual void EndRecord() = 0;
};

}  // namespace stackfort
