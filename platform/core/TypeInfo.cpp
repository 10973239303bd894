#include "platform/core/TypeInfo.h"

#include <cmath>
#include <limits>

#include "platform/core/GameObject.h"

namespace stackfort {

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

std::unique_ptr<Component> TypeInfo::Create() const {
    return create_();
}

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

void TypeInfo::ReadFields(void* owner, const Json& object, FieldReader& reader) const {
    if (!object.is_object()) {
        reader.Error("expected an object with the fields of " + name_);
        return;
    }
    for (const auto& [key, value] : object.items()) {
        if (key == "type") continue;
        const FieldInfo* field = FindField(key);
        reader.PushPath(key);
        if (field) {
            field->read(owner, value, reader);
        } else {
            reader.Error("unknown field of " + name_);
        }
        reader.PopPath();
    }
}

void TypeInfo::CopyFields(const void* from, void* to, const RefRemap& remap) const {
    for (const auto& field : fields_)
        field.copy(from, to, remap);
}

void FieldCodec<int>::Read(int& field, const Json& value, FieldReader& reader) {
    if (!value.is_number_integer()) {
        reader.Error("expected an integer");
        return;
    }
    const auto wide = value.get<int64_t>();
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
        reader.Error("integer out of range");
        return;
    }
    field = static_cast<int>(wide);
}

void FieldCodec<float>::Read(float& field, const Json& value, FieldReader& reader) {
    if (!value.is_number()) {
        reader.Error("expected a number");
        return;
    }
    const double number = value.get<double>();
    if (!std::isfinite(number)) {
        reader.Error("expected a finite number");
        return;
    }
    field = static_cast<float>(number);
}

void FieldCodec<bool>::Read(bool& field, const Json& value, FieldReader& reader) {
    if (!value.is_boolean()) {
        reader.Error("expected true or false");
        return;
    }
    field = value.get<bool>();
}

void FieldCodec<std::string>::Read(std::string& field, const Json& value, FieldReader& reader) {
    if (!value.is_string()) {
        reader.Error("expected a text");
        return;
    }
    field = value.get<std::string>();
}

namespace {

template <int N>
bool ReadNumbers(float (&out)[N], const Json& value, FieldReader& reader, int minimum = N) {
    if (!value.is_array() || static_cast<int>(value.size()) < minimum ||
        static_cast<int>(value.size()) > N) {
        reader.Error(minimum == N ? "expected a list of " + std::to_string(N) + " numbers"
                                  : "expected a list of " + std::to_string(minimum) + " to " +
                                        std::to_string(N) + " numbers");
        return false;
    }
    for (size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_number() || !std::isfinite(value[i].get<double>())) {
            reader.Error("expected only finite numbers");
            return false;
        }
        out[i] = value[i].get<float>();
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ReadHexColour(glm::vec4& field, const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    float channels[4] = {0, 0, 0, 1};
    for (size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        channels[c] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    field = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

}  // namespace

void FieldCodec<glm::vec2>::Read(glm::vec2& field, const Json& value, FieldReader& reader) {
    float n[2];
    if (ReadNumbers(n, value, reader)) field = {n[0], n[1]};
}

void FieldCodec<glm::vec3>::Read(glm::vec3& field, const Json& value, FieldReader& reader) {
    float n[3];
    if (ReadNumbers(n, value, reader)) field = {n[0], n[1], n[2]};
}

void FieldCodec<glm::vec4>::Read(glm::vec4& field, const Json& value, FieldReader& reader) {
    if (value.is_string()) {
        if (!ReadHexColour(field, value.get<std::string>())) {
            reader.Error("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        }
        return;
    }
    float n[4] = {0, 0, 0, 1};
    if (ReadNumbers(n, value, reader, 3)) field = {n[0], n[1], n[2], n[3]};
}

void ReadObjectRef(Ref<GameObject>& field, const Json& value, FieldReader& reader) {
    if (value.is_null()) {
        field = nullptr;
        return;
    }
    reader.ResolveObject(value, [&field](GameObject* found) { field = found; });
}

void FieldCodec<Ref<GameObject>>::Copy(const Ref<GameObject>& from, Ref<GameObject>& to,
                                       const RefRemap& remap) {
    to = ObjectCast<GameObject>(remap.Map(from.get()));
}

void FieldCodec<Ref<Transform>>::Read(Ref<Transform>& field, const Json& value,
                                      FieldReader& reader) {
    if (value.is_null()) {
        field = nullptr;
        return;
    }
    reader.ResolveObject(
        value, [&field](GameObject* found) { field = found ? &found->transform() : nullptr; });
}

void FieldCodec<Ref<Transform>>::Copy(const Ref<Transform>& from, Ref<Transform>& to,
                                      const RefRemap& remap) {
    to = ObjectCast<Transform>(remap.Map(from.get()));
}

}  // namespace stackfort
