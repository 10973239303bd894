#pragma once

// What a component type (or a plain record type nested in one) declares about itself, in one
// place: its scene-configured fields and its operations callable by name. The scene loader,
// template instantiation, events and delayed invocation all work from this declaration.
//
//   class Spinner : public Component {
//   public:
//       static constexpr std::string_view kTypeName = "Spinner";
//       static void Declare(Declaration<Spinner>& d) {
//           d.Field("speed", &Spinner::speed).Operation("Spin", &Spinner::Spin);
//       }
//   };

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace stackfort {

class Component;
class GameObject;
class TypeInfo;
struct EventBinding;

using Json = nlohmann::json;

// The loader's side of reading one field. References are resolved after every object of the
// file exists, so the assignments are deferred.
class FieldReader {
public:
    virtual ~FieldReader() = default;
    virtual void Error(std::string_view message) = 0;
    virtual void PushPath(std::string_view element) = 0;
    virtual void PopPath() = 0;
    virtual void ResolveObject(const Json& ref, std::function<void(GameObject*)> assign) = 0;
    virtual void ResolveComponent(const Json& ref, std::string_view typeName,
                                  std::function<Component*(GameObject&)> find,
                                  std::function<void(Component*)> assign) = 0;
    virtual void ReadEvent(const Json& bindings, ValueKind dynamicArg,
                           std::vector<EventBinding>& out) = 0;
};

// Maps an object of a copied tree to its copy; objects outside the tree map to themselves.
class RefRemap {
public:
    virtual ~RefRemap() = default;
    virtual Object* Map(Object* original) const = 0;
};

template <class M, class Enable = void>
struct FieldCodec;

struct FieldInfo {
    std::string name;
    std::function<void(void* owner, const Json& value, FieldReader& reader)> read;
    std::function<void(const void* from, void* to, const RefRemap& remap)> copy;
};

struct OperationInfo {
    std::string name;
    ValueKind argument = ValueKind::None;
    std::function<void(Object& target, const Value& argument)> call;
};

class TypeInfo {
public:
    explicit TypeInfo(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    const std::vector<FieldInfo>& Fields() const { return fields_; }
    const FieldInfo* FindField(std::string_view name) const;
    const OperationInfo* FindOperation(std::string_view name) const;
    const std::vector<OperationInfo>& Operations() const { return operations_; }
    bool IsComponent() const { return static_cast<bool>(create_); }
    std::unique_ptr<Component> Create() const;
    // Objects carrying this component keep saved keys under their object name.
    bool NameIsSaveKey() const { return nameIsSaveKey_; }

    void ReadFields(void* owner, const Json& object, FieldReader& reader) const;
    void CopyFields(const void* from, void* to, const RefRemap& remap) const;

    // The one description of T, built on first use from T::Declare.
    template <class T>
    static const TypeInfo& Of();

private:
    template <class T>
    friend class Declaration;

    std::string name_;
    std::vector<FieldInfo> fields_;
    std::vector<OperationInfo> operations_;
    std::function<std::unique_ptr<Component>()> create_;
    bool nameIsSaveKey_ = false;
};

template <class T>
class Declaration {
public:
    explicit Declaration(TypeInfo& info) : info_(info) {}

    template <class M>
    Declaration& Field(std::string name, M T::*member) {
        info_.fields_.push_back(
            FieldInfo{std::move(name),
                      [member](void* owner, const Json& value, FieldReader& reader) {
                          FieldCodec<M>::Read(static_cast<T*>(owner)->*member, value, reader);
                      },
                      [member](const void* from, void* to, const RefRemap& remap) {
                          FieldCodec<M>::Copy(static_cast<const T*>(from)->*member,
                                              static_cast<T*>(to)->*member, remap);
                      }});
        return *this;
    }

    template <class R, class... A>
    Declaration& Operation(std::string name, R (T::*function)(A...)) {
        static_assert(sizeof...(A) <= 1, "operations take at most one argument");
        info_.operations_.push_back(OperationInfo{
            std::move(name), ArgumentKindOf<A...>(),
            [function](Object& target, const Value& arg) { Call(Target(target), function, arg); }});
        return *this;
    }

    Declaration& NameIsSaveKey() {
        info_.nameIsSaveKey_ = true;
        return *this;
    }

private:
    // The target of a call by name: alive, and a T.
    static T& Target(Object& target) {
        STACKFORT_ASSERT(!target.IsDestroyed(), "an operation of {} called on a destroyed target",
                         T::kTypeName);
        return *ObjectCast<T>(&target);
    }

    template <class F>
    static void Call(T& target, F function, const Value&) requires std::is_invocable_v<F, T&> {
        (target.*function)();
    }

    template <class R, class A>
    static void Call(T& target, R (T::*function)(A), const Value& arg) {
        using U = std::remove_cvref_t<A>;
        STACKFORT_ASSERT(KindOf(arg) == ValueKindOf<U>(), "an operation of {} called with {}",
                         T::kTypeName, ValueKindName(KindOf(arg)));
        if constexpr (std::is_same_v<U, GameObject*>) {
            (target.*function)(std::get<Ref<GameObject>>(arg).get());
        } else {
            (target.*function)(std::get<U>(arg));
        }
    }

    TypeInfo& info_;
};

template <class T>
concept Declared = requires(Declaration<T>& d) {
    { T::kTypeName } -> std::convertible_to<std::string_view>;
    T::Declare(d);
};

template <class T>
const TypeInfo& TypeInfo::Of() {
    static const TypeInfo info = [] {
        TypeInfo built{std::string(T::kTypeName)};
        Declaration<T> declaration(built);
        T::Declare(declaration);
        if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T>) {
            built.create_ = [] { return std::unique_ptr<Component>(new T()); };
        }
        return built;
    }();
    return info;
}

// ---- Codecs: how each field type reads from a scene file and copies into a clone. ----

template <class M>
struct PlainCodec {
    static void Copy(const M& from, M& to, const RefRemap&) { to = from; }
};

template <>
struct FieldCodec<int> : PlainCodec<int> {
    static void Read(int& field, const Json& value, FieldReader& reader);
};
template <>
struct FieldCodec<float> : PlainCodec<float> {
    static void Read(float& field, const Json& value, FieldReader& reader);
};
template <>
struct FieldCodec<bool> : PlainCodec<bool> {
    static void Read(bool& field, const Json& value, FieldReader& reader);
};
template <>
struct FieldCodec<std::string> : PlainCodec<std::string> {
    static void Read(std::string& field, const Json& value, FieldReader& reader);
};
template <>
struct FieldCodec<glm::vec2> : PlainCodec<glm::vec2> {
    static void Read(glm::vec2& field, const Json& value, FieldReader& reader);
};
template <>
struct FieldCodec<glm::vec3> : PlainCodec<glm::vec3> {
    static void Read(glm::vec3& field, const Json& value, FieldReader& reader);
};
// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<glm::vec4> : PlainCodec<glm::vec4> {
    static void Read(glm::vec4& field, const Json& value, FieldReader& reader);
};

// Enums read as their integer value, or by name when the enum offers EnumNames(E) by ADL.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : PlainCodec<E> {
    static void Read(E& field, const Json& value, FieldReader& reader) {
        if (value.is_number_integer()) {
            field = static_cast<E>(value.get<int>());
            return;
        }
        if constexpr (requires { EnumNames(E{}); }) {
            if (value.is_string()) {
                const auto names = EnumNames(E{});
                for (size_t i = 0; i < std::size(names); ++i) {
                    if (value.get<std::string>() == names[i]) {
                        field = static_cast<E>(i);
                        return;
                    }
                }
                reader.Error("unknown enum value \"" + value.get<std::string>() + "\"");
                return;
            }
        }
        reader.Error("expected an enum value");
    }
};

void ReadObjectRef(Ref<GameObject>& field, const Json& value, FieldReader& reader);

// Defined with GameObject: the first component of type C on an object.
template <class C>
Component* FindComponentOf(GameObject& object);

template <>
struct FieldCodec<Ref<GameObject>> {
    static void Read(Ref<GameObject>& field, const Json& value, FieldReader& reader) {
        ReadObjectRef(field, value, reader);
    }
    static void Copy(const Ref<GameObject>& from, Ref<GameObject>& to, const RefRemap& remap);
};

class Transform;
template <>
struct FieldCodec<Ref<Transform>> {
    static void Read(Ref<Transform>& field, const Json& value, FieldReader& reader);
    static void Copy(const Ref<Transform>& from, Ref<Transform>& to, const RefRemap& remap);
};

// A reference to a component: the scene names its object; the first component of type C there.
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static void Read(Ref<C>& field, const Json& value, FieldReader& reader) {
        if (value.is_null()) {
            field = nullptr;
            return;
        }
        reader.ResolveComponent(
            value, C::kTypeName,
            [](GameObject& object) -> Component* { return FindComponentOf<C>(object); },
            [&field](Component* found) { field = ObjectCast<C>(found); });
    }
    static void Copy(const Ref<C>& from, Ref<C>& to, const RefRemap& remap) {
        to = ObjectCast<C>(remap.Map(from.get()));
    }
};

template <class M>
struct FieldCodec<std::vector<M>> {
    static void Read(std::vector<M>& field, const Json& value, FieldReader& reader) {
        if (!value.is_array()) {
            reader.Error("expected a list");
            return;
        }
        field.clear();
        field.resize(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            reader.PushPath("[" + std::to_string(i) + "]");
            FieldCodec<M>::Read(field[i], value[i], reader);
            reader.PopPath();
        }
    }
    static void Copy(const std::vector<M>& from, std::vector<M>& to, const RefRemap& remap) {
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i)
            FieldCodec<M>::Copy(from[i], to[i], remap);
    }
};

// Plain records (a struct with kTypeName and Declare) nested in a component.
template <class R>
struct FieldCodec<R, std::enable_if_t<Declared<R> && !std::is_base_of_v<Object, R>>> {
    static void Read(R& field, const Json& value, FieldReader& reader) {
        TypeInfo::Of<R>().ReadFields(&field, value, reader);
    }
    static void Copy(const R& from, R& to, const RefRemap& remap) {
        TypeInfo::Of<R>().CopyFields(&from, &to, remap);
    }
};

}  // namespace stackfort
