#pragma once

// What a component type (or a plain record type nested in one) declares about itself, in one
// place: its scene-configured fields with what their values must satisfy, its operations
// callable by name, and its base. The scene loader, template instantiation, events, the
// inspector and read-back all work from this declaration.
//
//   class Spinner : public Component {
//   public:
//       static constexpr std::string_view kTypeName = "Spinner";
//       static void Declare(Declaration<Spinner>& d) {
//           d.Field("speed", &Spinner::speed).Min(0).Operation("Spin", &Spinner::Spin);
//       }
//   };
//   class Windmill : public Spinner {
//   public:
//       static constexpr std::string_view kTypeName = "Windmill";
//       static void Declare(Declaration<Windmill>& d) {
//           d.Base<Spinner>().Field("sails", &Windmill::sails).Required();
//       }
//   };
//
// Rules run once every reference of the loaded file is resolved, field by field, then the
// declaration's own Validate checks (the base's first).
//
// Sections: reports and readers; FieldInfo and TypeInfo; rules; Declaration and
// FieldDeclaration; codecs (how each field type reads, writes back and copies).

#include <cassert>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/DataView.h"
#include "platform/core/DataWriter.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace stackfort {

class Component;
class GameObject;
class TypeInfo;
struct EventBinding;

// Where the faults of a loaded value go, each at a place: the loader's object path and
// component, then the path elements pushed here (a field, a list entry "[2]").
class ValidationReport {
public:
    virtual ~ValidationReport() = default;
    virtual void Error(std::string_view message) = 0;
    virtual void PushPath(std::string_view element) = 0;
    virtual void PopPath() = 0;

    // A fault of one field of the value being checked.
    void FieldError(std::string_view field, std::string_view message) {
        PushPath(field);
        Error(message);
        PopPath();
    }
};

// The loader's side of reading one field. References are resolved after every object of the
// file exists, so the assignments are deferred.
class FieldReader : public ValidationReport {
public:
    virtual void ResolveObject(DataView ref, std::function<void(GameObject*)> assign) = 0;
    // `find` picks the component the field wants on the object named, or null when it has none.
    virtual void ResolveComponent(DataView ref, std::string_view typeName,
                                  std::function<Component*(GameObject&)> find,
                                  std::function<void(Component*)> assign) = 0;
    virtual void ReadEvent(DataView bindings, ValueKind dynamicArg,
                           std::vector<EventBinding>& out) = 0;
    // The index of the scene's layer of that name, or -1.
    virtual int LayerIndex(std::string_view name) const = 0;
    // The component kind of that name (a type objects may carry, or a base of one), or null.
    virtual const TypeInfo* ComponentKind(std::string_view name) const = 0;
};

// Maps an object of a copied tree to its copy; objects outside the tree map to themselves.
class RefRemap {
public:
    virtual ~RefRemap() = default;
    virtual Object* Map(Object* original) const = 0;
};

template <class M, class Enable = void>
struct FieldCodec;

// A field type whose codec checks values nested in it (records, lists of records).
template <class M>
concept Checked = requires(const M& value, ValidationReport& report) {
    FieldCodec<M>::Check(value, report);
};

// Field functions take their owner untyped: a component as a pointer to its Component base (one
// pointer then serves every class of its chain), a record as a pointer to itself.
namespace declared {
template <class T>
using Root = std::conditional_t<std::is_base_of_v<Component, T>, Component, T>;
template <class T>
T& As(void* owner) {
    return static_cast<T&>(*static_cast<Root<T>*>(owner));
}
template <class T>
const T& As(const void* owner) {
    return static_cast<const T&>(*static_cast<const Root<T>*>(owner));
}
template <class T>
void* Untyped(T& value) {
    return static_cast<Root<T>*>(&value);
}
template <class T>
const void* Untyped(const T& value) {
    return static_cast<const Root<T>*>(&value);
}
}  // namespace declared

using FieldCheck = std::function<void(const void* owner, ValidationReport& report)>;

struct FieldInfo {
    std::string name;
    std::function<void(void* owner, DataView value, FieldReader& reader)> read;
    std::function<void(const void* owner, DataWriter& out)> write;
    std::function<void(const void* from, void* to, const RefRemap& remap)> copy;
    // The checks of nested records, then the declared rules, in order.
    std::vector<FieldCheck> checks;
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
    // The declared base, or null.
    const TypeInfo* Base() const { return base_; }
    // This type or one of its declared bases.
    bool IsA(const TypeInfo& other) const;
    bool IsA(std::string_view name) const;

    // Own and inherited, the base's first.
    const std::vector<FieldInfo>& Fields() const { return fields_; }
    const FieldInfo* FindField(std::string_view name) const;
    const OperationInfo* FindOperation(std::string_view name) const;
    const std::vector<OperationInfo>& Operations() const { return operations_; }
    bool IsComponent() const { return static_cast<bool>(create_); }
    std::unique_ptr<Component> Create() const;
    // Objects carrying this component keep saved keys under their object name.
    bool NameIsSaveKey() const { return nameIsSaveKey_; }

    void ReadFields(void* owner, DataView object, FieldReader& reader) const;
    // Every field as one record, by field name.
    void WriteFields(const void* owner, DataWriter& out) const;
    void CopyFields(const void* from, void* to, const RefRemap& remap) const;
    // Every field's checks, each at its field's place, then the declaration's own checks.
    void Validate(const void* owner, ValidationReport& report) const;

    // The one description of T, built on first use from T::Declare.
    template <class T>
    static const TypeInfo& Of();

private:
    template <class T>
    friend class Declaration;

    void AddField(FieldInfo field);
    void AddOperation(OperationInfo operation);

    std::string name_;
    const TypeInfo* base_ = nullptr;
    std::vector<FieldInfo> fields_;
    std::vector<OperationInfo> operations_;
    std::vector<FieldCheck> checks_;
    std::function<std::unique_ptr<Component>()> create_;
    bool nameIsSaveKey_ = false;
};

// ---- Rules a field can declare. ----

namespace rules {

template <class M>
struct IsList : std::false_type {};
template <class M>
struct IsList<std::vector<M>> : std::true_type {};
template <class M>
struct IsRef : std::false_type {};
template <class M>
struct IsRef<Ref<M>> : std::true_type {};
template <class M>
struct IsVec : std::false_type {};
template <glm::length_t L, class N, glm::qualifier Q>
struct IsVec<glm::vec<L, N, Q>> : std::true_type {};

void CheckNumber(double value, double low, double high, ValidationReport& report);
void CheckSize(size_t size, size_t low, size_t high, ValidationReport& report);
void ReportUnset(std::string_view why, ValidationReport& report);

template <class M>
inline constexpr bool kUnsupported = false;

template <class M>
void CheckRange(const M& value, double low, double high, ValidationReport& report) {
    if constexpr (std::is_arithmetic_v<M>) {
        CheckNumber(static_cast<double>(value), low, high, report);
    } else if constexpr (IsVec<M>::value) {
        for (glm::length_t i = 0; i < value.length(); ++i) {
            report.PushPath("[" + std::to_string(i) + "]");
            CheckNumber(static_cast<double>(value[i]), low, high, report);
            report.PopPath();
        }
    } else if constexpr (IsList<M>::value) {
        for (size_t i = 0; i < value.size(); ++i) {
            report.PushPath("[" + std::to_string(i) + "]");
            CheckRange(value[i], low, high, report);
            report.PopPath();
        }
    } else {
        static_assert(kUnsupported<M>, "Range applies to numbers, vectors and lists of them");
    }
}

template <class M>
void CheckSet(const M& value, std::string_view why, ValidationReport& report) {
    if constexpr (IsRef<M>::value) {
        if (!value) ReportUnset(why, report);
    } else if constexpr (IsList<M>::value) {
        for (size_t i = 0; i < value.size(); ++i) {
            report.PushPath("[" + std::to_string(i) + "]");
            CheckSet(value[i], why, report);
            report.PopPath();
        }
    } else {
        static_assert(kUnsupported<M>, "Required applies to references and lists of them");
    }
}

}  // namespace rules

template <class T, class M>
class FieldDeclaration;

template <class T>
class Declaration {
public:
    explicit Declaration(TypeInfo& info) : info_(info) {}

    // T takes over B's fields, operations and checks. Declared first, once; T must not declare
    // a name its base has.
    template <class B>
    Declaration& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base of T");
        STACKFORT_ASSERT(!info_.base_ && info_.fields_.empty() && info_.operations_.empty(),
                         "{}: the base comes first, once", info_.name_);
        const TypeInfo& base = TypeInfo::Of<B>();
        info_.base_ = &base;
        info_.nameIsSaveKey_ = base.nameIsSaveKey_;
        for (const FieldInfo& field : base.fields_)
            info_.AddField(Rebased<B>(field));
        for (const OperationInfo& operation : base.operations_)
            info_.AddOperation(operation);
        for (const FieldCheck& check : base.checks_)
            info_.checks_.push_back(RebasedCheck<B>(check));
        return *this;
    }

    template <class M>
    FieldDeclaration<T, M> Field(std::string name, M T::*member);

    template <class R, class... A>
    Declaration& Operation(std::string name, R (T::*function)(A...)) {
        static_assert(sizeof...(A) <= 1, "operations take at most one argument");
        info_.AddOperation(OperationInfo{
            std::move(name), ArgumentKindOf<A...>(),
            [function](Object& target, const Value& arg) { Call(Target(target), function, arg); }});
        return *this;
    }

    Declaration& NameIsSaveKey() {
        info_.nameIsSaveKey_ = true;
        return *this;
    }

    // A rule over the whole value (list sizes that must match each other), run after the
    // fields' own rules.
    Declaration& Validate(std::function<void(const T& self, ValidationReport& report)> check) {
        info_.checks_.push_back(
            [check = std::move(check)](const void* owner, ValidationReport& report) {
                check(declared::As<T>(owner), report);
            });
        return *this;
    }

private:
    template <class, class>
    friend class FieldDeclaration;

    template <class B>
    static const void* AsBase(const void* owner) {
        return declared::Untyped<B>(static_cast<const B&>(declared::As<T>(owner)));
    }
    template <class B>
    static void* AsBase(void* owner) {
        return declared::Untyped<B>(static_cast<B&>(declared::As<T>(owner)));
    }
    template <class B>
    static FieldCheck RebasedCheck(FieldCheck check) {
        return [check](const void* owner, ValidationReport& report) {
            check(AsBase<B>(owner), report);
        };
    }
    template <class B>
    static FieldInfo Rebased(const FieldInfo& field) {
        FieldInfo rebased{field.name,
                          [read = field.read](void* owner, DataView value, FieldReader& reader) {
                              read(AsBase<B>(owner), value, reader);
                          },
                          [write = field.write](const void* owner, DataWriter& out) {
                              write(AsBase<B>(owner), out);
                          },
                          [copy = field.copy](const void* from, void* to, const RefRemap& remap) {
                              copy(AsBase<B>(from), AsBase<B>(to), remap);
                          },
                          {}};
        for (const FieldCheck& check : field.checks)
            rebased.checks.push_back(RebasedCheck<B>(check));
        return rebased;
    }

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

    FieldInfo& LastField() { return info_.fields_.back(); }

    TypeInfo& info_;
};

// The field just declared, to attach rules to; declaring goes on from here as from the
// declaration itself.
template <class T, class M>
class FieldDeclaration {
public:
    FieldDeclaration(Declaration<T>& declaration, M T::*member)
        : declaration_(declaration), member_(member) {}

    // Every number of the value (each of a vector, each entry of a list) within [low, high].
    FieldDeclaration& Range(double low, double high) {
        return Rule([member = member_, low, high](const T& self, ValidationReport& report) {
            rules::CheckRange(self.*member, low, high, report);
        });
    }
    FieldDeclaration& Min(double low) {
        return Range(low, std::numeric_limits<double>::infinity());
    }
    // A reference, or every entry of a list of references, that must be set; `why` replaces
    // the plain "must be set".
    FieldDeclaration& Required(std::string why = {}) {
        return Rule([member = member_, why](const T& self, ValidationReport& report) {
            rules::CheckSet(self.*member, why, report);
        });
    }
    FieldDeclaration& Size(size_t count) { return SizeWithin(count, count); }
    FieldDeclaration& MinSize(size_t count) { return SizeWithin(count, SIZE_MAX); }

    template <class N>
    FieldDeclaration<T, N> Field(std::string name, N T::*member) {
        return declaration_.Field(std::move(name), member);
    }
    template <class R, class... A>
    Declaration<T>& Operation(std::string name, R (T::*function)(A...)) {
        return declaration_.Operation(std::move(name), function);
    }
    Declaration<T>& NameIsSaveKey() { return declaration_.NameIsSaveKey(); }
    Declaration<T>& Validate(std::function<void(const T& self, ValidationReport& report)> check) {
        return declaration_.Validate(std::move(check));
    }

private:
    FieldDeclaration& SizeWithin(size_t low, size_t high) {
        static_assert(rules::IsList<M>::value, "Size and MinSize apply to lists");
        return Rule([member = member_, low, high](const T& self, ValidationReport& report) {
            rules::CheckSize((self.*member).size(), low, high, report);
        });
    }
    FieldDeclaration& Rule(std::function<void(const T& self, ValidationReport& report)> rule) {
        declaration_.LastField().checks.push_back(
            [rule = std::move(rule)](const void* owner, ValidationReport& report) {
                rule(declared::As<T>(owner), report);
            });
        return *this;
    }

    Declaration<T>& declaration_;
    M T::*member_;
};

template <class T>
template <class M>
FieldDeclaration<T, M> Declaration<T>::Field(std::string name, M T::*member) {
    FieldInfo field{std::move(name),
                    [member](void* owner, DataView value, FieldReader& reader) {
                        FieldCodec<M>::Read(declared::As<T>(owner).*member, value, reader);
                    },
                    [member](const void* owner, DataWriter& out) {
                        FieldCodec<M>::Write(declared::As<T>(owner).*member, out);
                    },
                    [member](const void* from, void* to, const RefRemap& remap) {
                        FieldCodec<M>::Copy(declared::As<T>(from).*member,
                                            declared::As<T>(to).*member, remap);
                    },
                    {}};
    if constexpr (Checked<M>) {
        field.checks.push_back([member](const void* owner, ValidationReport& report) {
            FieldCodec<M>::Check(declared::As<T>(owner).*member, report);
        });
    }
    info_.AddField(std::move(field));
    return FieldDeclaration<T, M>(*this, member);
}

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

// ---- Codecs: how each field type reads from a scene file, writes itself back and copies into
// a clone. A codec may add Check(value, report), run when its field is validated. ----

template <class M>
struct PlainCodec {
    static void Copy(const M& from, M& to, const RefRemap&) { to = from; }
};

template <>
struct FieldCodec<int> : PlainCodec<int> {
    static void Read(int& field, DataView value, FieldReader& reader);
    static void Write(const int& field, DataWriter& out) { out.Integer(field); }
};
// Finite numbers within the range of a float.
template <>
struct FieldCodec<float> : PlainCodec<float> {
    static void Read(float& field, DataView value, FieldReader& reader);
    static void Write(const float& field, DataWriter& out) { out.Number(field); }
};
template <>
struct FieldCodec<bool> : PlainCodec<bool> {
    static void Read(bool& field, DataView value, FieldReader& reader);
    static void Write(const bool& field, DataWriter& out) { out.Bool(field); }
};
template <>
struct FieldCodec<std::string> : PlainCodec<std::string> {
    static void Read(std::string& field, DataView value, FieldReader& reader);
    static void Write(const std::string& field, DataWriter& out) { out.Text(field); }
};
template <>
struct FieldCodec<glm::vec2> : PlainCodec<glm::vec2> {
    static void Read(glm::vec2& field, DataView value, FieldReader& reader);
    static void Write(const glm::vec2& field, DataWriter& out);
};
template <>
struct FieldCodec<glm::vec3> : PlainCodec<glm::vec3> {
    static void Read(glm::vec3& field, DataView value, FieldReader& reader);
    static void Write(const glm::vec3& field, DataWriter& out);
};
// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<glm::vec4> : PlainCodec<glm::vec4> {
    static void Read(glm::vec4& field, DataView value, FieldReader& reader);
    static void Write(const glm::vec4& field, DataWriter& out);
};

// The one error of an enum value that is none of its names.
void ReportEnumValue(DataView value, const char* const* names, size_t count, FieldReader& reader);

// Enums read as their name or their integer value, and need EnumNames(E) beside them, found by
// argument-dependent lookup: the names give the values their count (0 to count - 1).
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : PlainCodec<E> {
    static_assert(
        requires { EnumNames(E{}); }, "an enum field needs EnumNames() beside its enum");

    static void Read(E& field, DataView value, FieldReader& reader) {
        static constexpr auto kNames = EnumNames(E{});
        if (value.IsInteger() && value.AsInteger() >= 0 &&
            value.AsInteger() < static_cast<int64_t>(std::size(kNames))) {
            field = static_cast<E>(value.AsInteger());
            return;
        }
        for (size_t i = 0; value.IsText() && i < std::size(kNames); ++i) {
            if (value.AsText() == kNames[i]) {
                field = static_cast<E>(i);
                return;
            }
        }
        ReportEnumValue(value, kNames.data(), std::size(kNames), reader);
    }
    static void Write(const E& field, DataWriter& out) {
        static constexpr auto kNames = EnumNames(E{});
        const auto index = static_cast<size_t>(field);
        if (index < std::size(kNames)) {
            out.Text(kNames[index]);
        } else {
            out.Integer(static_cast<int64_t>(field));
        }
    }
};

void ReadObjectRef(Ref<GameObject>& field, DataView value, FieldReader& reader);
// A reference by the path of its object; null when unset or gone.
void WriteReference(const Object* target, DataWriter& out);

// Defined with GameObject: the first component of type C (or derived from it) on an object.
template <class C>
Component* FindComponentOf(GameObject& object);

template <>
struct FieldCodec<Ref<GameObject>> {
    static void Read(Ref<GameObject>& field, DataView value, FieldReader& reader) {
        ReadObjectRef(field, value, reader);
    }
    static void Write(const Ref<GameObject>& field, DataWriter& out);
    static void Copy(const Ref<GameObject>& from, Ref<GameObject>& to, const RefRemap& remap);
};

class Transform;
template <>
struct FieldCodec<Ref<Transform>> {
    static void Read(Ref<Transform>& field, DataView value, FieldReader& reader);
    static void Write(const Ref<Transform>& field, DataWriter& out);
    static void Copy(const Ref<Transform>& from, Ref<Transform>& to, const RefRemap& remap);
};

// A reference to a component: the scene names its object, which must carry a C (or a component
// derived from C); the field gets the first such component there.
template <class C>
struct FieldCodec<
    Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C> && !std::is_same_v<C, Component>>> {
    static void Read(Ref<C>& field, DataView value, FieldReader& reader) {
        if (value.IsNull()) {
            field = nullptr;
            return;
        }
        reader.ResolveComponent(
            value, C::kTypeName,
            [](GameObject& object) -> Component* { return FindComponentOf<C>(object); },
            [&field](Component* found) { field = ObjectCast<C>(found); });
    }
    static void Write(const Ref<C>& field, DataWriter& out) { WriteReference(field.get(), out); }
    static void Copy(const Ref<C>& from, Ref<C>& to, const RefRemap& remap) {
        to = ObjectCast<C>(remap.Map(from.get()));
    }
};

// A reference to a component of a kind the scene chooses, named beside its object:
// {"object": "Hero", "component": "PlayerController"}. The field gets the first component of
// that kind (or derived from it) on the object.
template <>
struct FieldCodec<Ref<Component>> {
    static void Read(Ref<Component>& field, DataView value, FieldReader& reader);
    static void Write(const Ref<Component>& field, DataWriter& out);
    static void Copy(const Ref<Component>& from, Ref<Component>& to, const RefRemap& remap);
};

template <class M>
struct FieldCodec<std::vector<M>> {
    static void Read(std::vector<M>& field, DataView value, FieldReader& reader) {
        if (!value.IsList()) {
            reader.Error("expected a list");
            return;
        }
        field.clear();
        field.resize(value.Size());
        for (size_t i = 0; i < value.Size(); ++i) {
            reader.PushPath("[" + std::to_string(i) + "]");
            FieldCodec<M>::Read(field[i], value[i], reader);
            reader.PopPath();
        }
    }
    static void Write(const std::vector<M>& field, DataWriter& out) {
        out.BeginList();
        for (const M& entry : field)
            FieldCodec<M>::Write(entry, out);
        out.EndList();
    }
    static void Copy(const std::vector<M>& from, std::vector<M>& to, const RefRemap& remap) {
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i)
            FieldCodec<M>::Copy(from[i], to[i], remap);
    }
    static void Check(const std::vector<M>& field, ValidationReport& report) requires Checked<M> {
        for (size_t i = 0; i < field.size(); ++i) {
            report.PushPath("[" + std::to_string(i) + "]");
            FieldCodec<M>::Check(field[i], report);
            report.PopPath();
        }
    }
};

// Plain records (a struct with kTypeName and Declare) nested in a component.
template <class R>
struct FieldCodec<R, std::enable_if_t<Declared<R> && !std::is_base_of_v<Object, R>>> {
    static void Read(R& field, DataView value, FieldReader& reader) {
        TypeInfo::Of<R>().ReadFields(&field, value, reader);
    }
    static void Write(const R& field, DataWriter& out) {
        TypeInfo::Of<R>().WriteFields(&field, out);
    }
    static void Copy(const R& from, R& to, const RefRemap& remap) {
        TypeInfo::Of<R>().CopyFields(&from, &to, remap);
    }
    static void Check(const R& field, ValidationReport& report) {
        TypeInfo::Of<R>().Validate(&field, report);
    }
};

}  // namespace stackfort
