#pragma once

// Data values as the declarations see them: a read-only view of one value of a data file (a
// scene file's field, an element of a list), and a small owned value to read a field back into
// and set it from. The JSON behind both stays in the .cpp files; what a codec needs is here.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/JsonFwd.h"

namespace stackfort {

class DataWriter;

class DataView {
public:
    // No value at all: reads as null, with no elements and no members.
    DataView() = default;
    explicit DataView(const Json& value) : value_(&value) {}

    bool IsNull() const;
    bool IsBool() const;
    bool IsInteger() const;
    bool IsNumber() const;  // an integer or not
    bool IsText() const;
    bool IsList() const;
    bool IsRecord() const;

    bool AsBool() const;
    // Integers beyond the 64-bit range saturate, so a range check still refuses them.
    int64_t AsInteger() const;
    double AsNumber() const;
    std::string AsText() const;

    // Elements of a list or members of a record; 0 for anything else.
    size_t Size() const;
    DataView operator[](size_t index) const;
    bool Has(std::string_view key) const;
    // A member of a record; no value when absent.
    DataView Member(std::string_view key) const;
    // The members of a record, in key order.
    void ForEachMember(
        const std::function<void(const std::string& key, DataView value)>& visit) const;

    // The value as data-file text, for messages.
    std::string Dump() const;
    // For the readers that parse data files; a view without a value yields null.
    const Json& json() const;

private:
    const Json* value_ = nullptr;
};

// An owned value: parsed from text, or written by a DataWriter (a field read back).
class DataDocument {
public:
    DataDocument();
    ~DataDocument();
    DataDocument(DataDocument&&) noexcept;
    DataDocument& operator=(DataDocument&&) noexcept;

    // False, with a message, when the text is not a data value.
    static bool Parse(std::string_view text, DataDocument& out, std::string& error);
    static DataDocument Write(const std::function<void(DataWriter&)>& write);

    DataView view() const { return DataView(*value_); }
    std::string Text() const;

private:
    std::unique_ptr<Json> value_;
};

}  // namespace stackfort
