/*
 * Applies what a TypeInfo declares to live values: it fills an owner's fields from a record,
 * writes them back, copies them into a clone and checks them, and it holds the codecs for the
 * basic and reference field types. ReadFields looks up each key of the record and hands its value
 * to that field's read function, which ends in a codec, while writing, copying and checking walk
 * the field list itself. Faults go to the reader or report under the path pushed around each
 * field, so one bad field doesn't stop the rest. Reference codecs only register a callback with
 * the reader, so Validate must wait until those have run.
 */
#include "platform/core/TypeInfo.h"

#include "platform/core/Assert.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/core/GameObject.h"

namespace stackfort {

// The phrases carry their article because they are dropped into a sentence, as in "an operation of
// X called with a text".
const char* ValueKindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::None:
            return "nothing";
        case ValueKind::Int:
            return "an integer";
        case ValueKind::Float:
            return "a number";
        case ValueKind::Bool:
            return "true or false";
        case ValueKind::String:
            return "a text";
        case ValueKind::Vec2:
            return "a 2-vector";
        case ValueKind::Vec3:
            return "a 3-vector";
        case ValueKind::Object:
            return "an object reference";
    }
    return "?";
}

// ---- TypeInfo ----

std::unique_ptr<Component> TypeInfo::Create() const {
    // create_ is set only for component types that aren't abstract. For a plain record or an
    // abstract component it is empty and calling it throws std::bad_function_call, so check
    // IsComponent() first.
    return create_();
}

// Compares addresses, which works because Of<T>() hands out a single static description per type.
// The walk starts at this type, so a type is an A of itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* type = this; type; type = type->base_) {
        if (type == &other) return true;
    }
    return false;
}

bool TypeInfo::IsA(std::string_view name) const {
    for (const TypeInfo* type = this; type; type = type->base_) {
        if (type->name_ == name) return true;
    }
    return false;
}

// No walk up base_ is needed, since Declaration::Base has already copied the inherited fields into
// this list. The result points into the vector, so a later AddField can leave it dangling.
const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const auto& field : fields_) {
        if (field.name == name) return &field;
    }
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view name) const {
    for (const auto& operation : operations_) {
        if (operation.name == name) return &operation;
    }
    return nullptr;
}

// Inherited fields arrive through here too, before the type's own, so a name that repeats one of
// the base's is caught by the same check.
void TypeInfo::AddField(FieldInfo field) {
    STACKFORT_ASSERT(!FindField(field.name),
                     "{}: the field \"{}\" is declared twice (by it or its base)", name_,
                     field.name);
    fields_.push_back(std::move(field));
}

void TypeInfo::AddOperation(OperationInfo operation) {
    STACKFORT_ASSERT(!FindOperation(operation.name),
                     "{}: the operation \"{}\" is declared twice (by it or its base)", name_,
                     operation.name);
    operations_.push_back(std::move(operation));
}

// The owner must be in the untyped form that declared::As expects: a component as its Component
// base, a record as itself. Fields the record doesn't mention keep the value they had.
void TypeInfo::ReadFields(void* owner, DataView object, FieldReader& reader) const {
    if (!object.IsRecord()) {
        reader.Error("expected an object with the fields of " + name_);
        return;
    }
    object.ForEachMember([&](const std::string& key, DataView value) {
        // Passed over before the lookup, so a record may carry this key without an unknown-field
        // error.
        if (key == "type") return;
        const FieldInfo* field = FindField(key);
        // Pushed before the field is known to exist, so that an unknown key is also reported at
        // its own place.
        reader.PushPath(key);
        if (field) {
            field->read(owner, value, reader);
        } else {
            reader.Error("unknown field of " + name_);
        }
        reader.PopPath();
    });
}

void TypeInfo::WriteFields(const void* owner, DataWriter& out) const {
    out.BeginRecord();
    for (const auto& field : fields_) {
        out.Key(field.name);
        field.write(owner, out);
    }
    out.EndRecord();
}

// Both owners must be of the type described here, as each copy function casts both. References go
// through remap, so one that points inside the copied tree ends up at the clone's own object.
void TypeInfo::CopyFields(const void* from, void* to, const RefRemap& remap) const {
    for (const auto& field : fields_)
        field.copy(from, to, remap);
}

void TypeInfo::Validate(const void* owner, ValidationReport& report) const {
    for (const auto& field : fields_) {
        report.PushPath(field.name);
        for (const auto& check : field.checks)
            check(owner, report);
        report.PopPath();
    }
    // Run after the last PopPath, so these faults are placed at the value as a whole unless the
    // check names a field itself.
    for (const auto& check : checks_)
        check(owner, report);
}

// ---- Rules ----

namespace rules {

// Both bounds are inclusive. NaN fails both comparisons and is therefore reported.
void CheckNumber(double value, double low, double high, ValidationReport& report) {
    if (value >= low && value <= high) return;
    // Min() passes infinity as its upper bound, so the message leaves out a limit that was never
    // declared.
    if (high == std::numeric_limits<double>::infinity()) {
        report.Error(fmt::format("must be at least {}, not {}", low, value));
    } else {
        report.Error(fmt::format("must lie within {} to {}, not {}", low, high, value));
    }
}

// Size(3) arrives as low = high = 3, and a list of 5 gives "must list exactly 3 entries, not 5".
// MinSize(1) arrives with high = SIZE_MAX and gives "must list at least 1 entry, not 0" for an
// empty list.
void CheckSize(size_t size, size_t low, size_t high, ValidationReport& report) {
    if (size >= low && size <= high) return;
    const auto entries = [](size_t count) {
        return fmt::format("{} {}", count, count == 1 ? "entry" : "entries");
    };
    if (low == high) {
        report.Error(fmt::format("must list exactly {}, not {}", entries(low), size));
    } else if (high == SIZE_MAX) {
        report.Error(fmt::format("must list at least {}, not {}", entries(low), size));
    } else {
        report.Error(fmt::format("must list {} to {} entries, not {}", low, high, size));
    }
}

// A given reason follows "must be set: "; an empty one leaves the plain message.
void ReportUnset(std::string_view why, ValidationReport& report) {
    report.Error(why.empty() ? std::string("must be set") : "must be set: " + std::string(why));
}

}  // namespace rules

// ---- Codecs ----

void FieldCodec<int>::Read(int& field, DataView value, FieldReader& reader) {
    if (!value.IsInteger()) {
        reader.Error("expected an integer");
        return;
    }
    // Fetched at 64 bits so the range can be tested before narrowing. With a 32-bit int,
    // 3000000000 is reported here instead of turning into another number in the cast.
    const int64_t wide = value.AsInteger();
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
        reader.Error("integer out of range");
        return;
    }
    field = static_cast<int>(wide);
}

namespace {

// A number a float field can hold: finite, and finite still once narrowed.
bool IsFloatNumber(DataView value) {
    if (!value.IsNumber()) return false;
    const double number = value.AsNumber();
    // 1e39 is finite as a double but lies above FLT_MAX, about 3.4e38, so testing for finiteness
    // alone would let it through to the cast.
    return std::isfinite(number) && std::abs(number) <= static_cast<double>(FLT_MAX);
}

}  // namespace

void FieldCodec<float>::Read(float& field, DataView value, FieldReader& reader) {
    if (!value.IsNumber()) {
        reader.Error("expected a number");
        return;
    }
    // Tested apart from the type check so that a number too large for a float gets a message
    // showing the value.
    if (!IsFloatNumber(value)) {
        reader.Error("expected a finite number within the range of a float, not " + value.Dump());
        return;
    }
    field = static_cast<float>(value.AsNumber());
}

void FieldCodec<bool>::Read(bool& field, DataView value, FieldReader& reader) {
    if (!value.IsBool()) {
        reader.Error("expected true or false");
        return;
    }
    field = value.AsBool();
}

void FieldCodec<std::string>::Read(std::string& field, DataView value, FieldReader& reader) {
    if (!value.IsText()) {
        reader.Error("expected a text");
        return;
    }
    field = value.AsText();
}

namespace {

// Accepts minimum to N entries and leaves the slots beyond the list untouched, so a caller that
// allows short lists must preset them. A bad entry can leave the array half filled, which is why
// callers assign their field only on true.
template <int N>
bool ReadNumbers(float (&out)[N], DataView value, FieldReader& reader, int minimum = N) {
    if (!value.IsList() || static_cast<int>(value.Size()) < minimum ||
        static_cast<int>(value.Size()) > N) {
        reader.Error(minimum == N ? "expected a list of " + std::to_string(N) + " numbers"
                                  : "expected a list of " + std::to_string(minimum) + " to " +
                                        std::to_string(N) + " numbers");
        return false;
    }
    for (size_t i = 0; i < value.Size(); ++i) {
        if (!IsFloatNumber(value[i])) {
            reader.Error("expected only finite numbers within the range of a float, not " +
                         value.Dump());
            return false;
        }
        out[i] = static_cast<float>(value[i].AsNumber());
    }
    return true;
}

// Writes every component, so a vec4 read from hex text or from three numbers comes back as a list
// of four.
template <class V>
void WriteNumbers(const V& vector, DataWriter& out) {
    out.BeginList();
    for (glm::length_t i = 0; i < vector.length(); ++i)
        out.Number(vector[i]);
    out.EndList();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ReadHexColour(glm::vec4& field, const std::string& text) {
    // The two allowed lengths leave a whole number of digit pairs after the '#', which keeps
    // text[i + 1] in bounds below.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    float channels[4] = {0, 0, 0, 1};
    // "#ff8000" visits i = 1, 3, 5 and yields 255, 128 and 0, so 1.0, about 0.502 and 0.0; alpha
    // stays at its preset 1.
    for (size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        channels[c] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    // Assigned only once all digits have passed, so a malformed colour leaves the field as it was.
    field = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// The path a scene file uses for an object: names from the top of its tree.
std::string ObjectPath(const GameObject& object) {
    std::string path = object.name();
    // Each ancestor's name goes in front: Hand under Arm under Hero grows from "Hand" to
    // "Arm/Hand" to "Hero/Arm/Hand".
    for (const Transform* up = object.transform().parent(); up; up = up->parent())
        path = up->gameObject().name() + "/" + path;
    return path;
}

}  // namespace

void FieldCodec<glm::vec2>::Read(glm::vec2& field, DataView value, FieldReader& reader) {
    float n[2];
    if (ReadNumbers(n, value, reader)) field = {n[0], n[1]};
}

void FieldCodec<glm::vec2>::Write(const glm::vec2& field, DataWriter& out) {
    WriteNumbers(field, out);
}

void FieldCodec<glm::vec3>::Read(glm::vec3& field, DataView value, FieldReader& reader) {
    float n[3];
    if (ReadNumbers(n, value, reader)) field = {n[0], n[1], n[2]};
}

void FieldCodec<glm::vec3>::Write(const glm::vec3& field, DataWriter& out) {
    WriteNumbers(field, out);
}

void FieldCodec<glm::vec4>::Read(glm::vec4& field, DataView value, FieldReader& reader) {
    if (value.IsText()) {
        if (!ReadHexColour(field, value.AsText())) {
            reader.Error("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        }
        return;
    }
    // Alpha is preset to 1, so [0.2, 0.4, 0.6] reads as an opaque colour.
    float n[4] = {0, 0, 0, 1};
    if (ReadNumbers(n, value, reader, 3)) field = {n[0], n[1], n[2], n[3]};
}

void FieldCodec<glm::vec4>::Write(const glm::vec4& field, DataWriter& out) {
    WriteNumbers(field, out);
}

// Needs at least one name, as the upper bound shown is count - 1. With the names Idle, Walk and
// Run, the integer 7 is reported as out of range, 0 to 2, followed by the three names.
void ReportEnumValue(DataView value, const char* const* names, size_t count, FieldReader& reader) {
    std::string known;
    for (size_t i = 0; i < count; ++i)
        known += (i == 0 ? "" : ", ") + std::string(names[i]);
    if (value.IsInteger()) {
        reader.Error(fmt::format("enum value {} out of range (0 to {}: {})", value.Dump(),
                                 count - 1, known));
    } else if (value.IsText()) {
        reader.Error(fmt::format("unknown enum value {} (one of {})", value.Dump(), known));
    } else {
        reader.Error("expected an enum value (one of " + known + ")");
    }
}

void ReadObjectRef(Ref<GameObject>& field, DataView value, FieldReader& reader) {
    if (value.IsNull()) {
        field = nullptr;
        return;
    }
    // The callback holds the field by reference and may run long after this returns, so the field
    // must not move until references are resolved. The list codec fits this by resizing to the
    // full length before it reads any entry.
    reader.ResolveObject(value, [&field](GameObject* found) { field = found; });
}

void WriteReference(const Object* target, DataWriter& out) {
    // A destroyed target is written like an unset one, so no path to a vanished object reaches the
    // output.
    if (!target || target->IsDestroyed()) return out.Null();
    if (const auto* object = dynamic_cast<const GameObject*>(target))
        return out.Text(ObjectPath(*object));
    // A component or transform is written as its object's path alone. The reading codec knows from
    // the field's type which part of that object to take.
    if (const auto* component = dynamic_cast<const Component*>(target))
        return out.Text(ObjectPath(component->gameObject()));
    if (const auto* transform = dynamic_cast<const Transform*>(target))
        return out.Text(ObjectPath(transform->gameObject()));
    out.Null();
}

void FieldCodec<Ref<GameObject>>::Write(const Ref<GameObject>& field, DataWriter& out) {
    WriteReference(field.get(), out);
}

// Map deals in plain Object pointers, so the result has to be cast back to the field's type.
void FieldCodec<Ref<GameObject>>::Copy(const Ref<GameObject>& from, Ref<GameObject>& to,
                                       const RefRemap& remap) {
    to = ObjectCast<GameObject>(remap.Map(from.get()));
}

void FieldCodec<Ref<Transform>>::Read(Ref<Transform>& field, DataView value, FieldReader& reader) {
    if (value.IsNull()) {
        field = nullptr;
        return;
    }
    // The scene names only the object; its transform is picked once the object has been found.
    reader.ResolveObject(
        value, [&field](GameObject* found) { field = found ? &found->transform() : nullptr; });
}

void FieldCodec<Ref<Transform>>::Write(const Ref<Transform>& field, DataWriter& out) {
    WriteReference(field.get(), out);
}

void FieldCodec<Ref<Transform>>::Copy(const Ref<Transform>& from, Ref<Transform>& to,
                                      const RefRemap& remap) {
    to = ObjectCast<Transform>(remap.Map(from.get()));
}

void FieldCodec<Ref<Component>>::Read(Ref<Component>& field, DataView value, FieldReader& reader) {
    if (value.IsNull()) {
        field = nullptr;
        return;
    }
    const DataView kindName = value.Member("component");
    // Exactly two members are accepted, so a record with an extra or misspelled key is refused
    // instead of being partly read.
    if (!value.IsRecord() || value.Size() != 2 || !value.Has("object") || !kindName.IsText())
        return reader.Error(R"(expected {"object": path, "component": type})");
    const TypeInfo* kind = reader.ComponentKind(kindName.AsText());
    if (!kind) return reader.Error("unknown component type " + kindName.Dump());
    // The kind is looked up now, but the component is searched for later, on the resolved object.
    // The first callback keeps the kind's pointer and the second a reference to the field, so both
    // must outlive this call.
    reader.ResolveComponent(
        value.Member("object"), kind->Name(),
        [kind](GameObject& object) { return object.GetComponent(*kind); },
        [&field](Component* found) { field = found; });
}

void FieldCodec<Ref<Component>>::Write(const Ref<Component>& field, DataWriter& out) {
    if (!field || field->IsDestroyed()) return out.Null();
    out.BeginRecord();
    out.Key("object");
    WriteReference(field.get(), out);
    out.Key("component");
    // Names the component's actual type, even where the scene had asked for one of its bases, so
    // reading it back looks for that narrower type.
    out.Text(field->type().Name());
    out.EndRecord();
}

void FieldCodec<Ref<Component>>::Copy(const Ref<Component>& from, Ref<Component>& to,
                                      const RefRemap& remap) {
    to = ObjectCast<Component>(remap.Map(from.get()));
}

}  // namespace stackfort
