#pragma once
// Component types by class name: their fields, operations, messages and named
// routines, so content files can make them and set their fields, buttons and
// scripts can call their operations, and objects can send them messages.
//
//   ComponentRegistry::add<GameManager>("GameManager")
//       .field("pnPause", &GameManager::pnPause)
//       .op("btn_pause", &GameManager::btn_pause)
//       .receive<DamagePackage>("ApplyDamage", &DamageManager::ApplyDamage)
//       .routine("LooseTime", &Timers::LooseTime);
//
// A type registered with .base<B>() has B's entries too (B registered first).

#include "platform/core/component.h"
#include "platform/core/field_codec.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

namespace kestrel {

using OpArg = std::variant<std::monostate, int, float, std::string, Ref<SceneObject>>;
enum class OpArgKind { None, Int, Float, Text, Object };

struct FieldInfo {
    std::string name;
    std::function<Json(const Component&)> get;
    std::function<void(Component&, const Json&, FieldContext&)> set;  // throws FieldError
    std::function<void(Component&, const RefRemap&)> remap;           // empty for plain values
};

struct OpInfo {
    std::string name;
    OpArgKind arg = OpArgKind::None;
    std::function<void(Component&, const OpArg&)> call;
};

struct MessageInfo {
    std::string name;
    std::function<void(Component&, const std::any&)> call;
};

struct RoutineInfo {
    std::string name;
    std::function<Routine(Component&)> make;
};

class ComponentType {
public:
    std::string name;
    uint32_t hooks = 0;
    const ComponentType* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;                   // empty: not made from content
    std::function<std::unique_ptr<Component>(const Component&)> clone;  // copy with every field
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::vector<MessageInfo> messages;
    std::vector<RoutineInfo> routines;

    // Lookups search this type, then its bases.
    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;
    const MessageInfo* message(std::string_view n) const;
    const RoutineInfo* routine(std::string_view n) const;
    bool receives(std::string_view n) const { return message(n) != nullptr; }
    // Every field of this type and its bases, bases first. Worked out once and kept
    // until some type's fields change: a scene copy asks for it for every component
    // it copies, a few hundred a second in a fight.
    const std::vector<const FieldInfo*>& allFields() const;
    // Those of allFields() that hold references (remapped when a tree is copied).
    const std::vector<const FieldInfo*>& refFields() const;

private:
    void gatherFields() const;
    mutable std::vector<const FieldInfo*> allFields_, refFields_;
    mutable uint64_t fieldsRevision_ = 0;  // the revision they were gathered at; 0: never
};

namespace detail {
// Bumped whenever any type's fields or base change, so kept field lists are gathered again.
inline uint64_t fieldsRevision = 1;
}  // namespace detail

std::string opArgKindName(OpArgKind k);

template <class T>
class TypeBuilder;

class ComponentRegistry {
public:
    template <class T>
    static TypeBuilder<T> add(std::string name);
    static const ComponentType* find(std::string_view name);
    static const std::vector<const ComponentType*>& all();

    static void enlist(ComponentType& type);
};

namespace detail {
std::string demangle(const char* name);

template <class T>
ComponentType& typeSlot() {
    static ComponentType t = [] {
        ComponentType ct;
        ct.name = demangle(typeid(T).name());
        ct.hooks = hookMaskOf<T>();
        if constexpr (std::is_default_constructible_v<T>) ct.create = [] { return std::make_unique<T>(); };
        if constexpr (std::is_copy_constructible_v<T>)
            ct.clone = [](const Component& c) { return std::make_unique<T>(static_cast<const T&>(c)); };
        return ct;
    }();
    return t;
}

template <class A>
OpArgKind opArgKindOf() {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, int>) return OpArgKind::Int;
    else if constexpr (std::is_same_v<D, float>) return OpArgKind::Float;
    else if constexpr (std::is_same_v<D, std::string>) return OpArgKind::Text;
    else if constexpr (std::is_same_v<D, std::string_view>) return OpArgKind::Text;
    else if constexpr (std::is_same_v<D, SceneObject*> || std::is_same_v<D, Ref<SceneObject>>) return OpArgKind::Object;
    else static_assert(sizeof(A) == 0, "operation arguments are int, float, text or a scene object");
}

// Converts an OpArg to the parameter type, coercing int <-> float; throws on a mismatch.
template <class A>
std::decay_t<A> opArgAs(const OpArg& a, const std::string& op);
}  // namespace detail

template <class T>
const ComponentType& componentTypeOf() {
    return detail::typeSlot<T>();
}

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& t) : type_(t) {}

    template <class B>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
        type_.base = &componentTypeOf<B>();
        ++detail::fieldsRevision;
        return *this;
    }

    template <class C, class F>
    TypeBuilder& field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.get = [member](const Component& c) { return FieldCodec<F>::write(static_cast<const C&>(c).*member); };
        f.set = [member](Component& c, const Json& j, FieldContext& ctx) {
            FieldCodec<F>::read(j, static_cast<C&>(c).*member, ctx);
        };
        if constexpr (requires(F& x, const RefRemap& m) { FieldCodec<F>::remap(x, m); })
            f.remap = [member](Component& c, const RefRemap& m) { FieldCodec<F>::remap(static_cast<C&>(c).*member, m); };
        type_.fields.push_back(std::move(f));
        ++detail::fieldsRevision;
        return *this;
    }

    // A field reached through a getter and a setter (widgets whose setter has effects).
    template <class F>
    TypeBuilder& property(std::string name, std::function<F(const T&)> get, std::function<void(T&, const F&)> set) {
        FieldInfo f;
        f.name = std::move(name);
        f.get = [get](const Component& c) { return FieldCodec<F>::write(get(static_cast<const T&>(c))); };
        f.set = [set](Component& c, const Json& j, FieldContext& ctx) {
            F v{};
            FieldCodec<F>::read(j, v, ctx);
            set(static_cast<T&>(c), v);
        };
        type_.fields.push_back(std::move(f));
        ++detail::fieldsRevision;
        return *this;
    }

    template <class C>
    TypeBuilder& op(std::string name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        type_.ops.push_back({std::move(name), OpArgKind::None, [fn](Component& c, const OpArg&) { (static_cast<C&>(c).*fn)(); }});
        return *this;
    }

    template <class C, class A>
    TypeBuilder& op(std::string name, void (C::*fn)(A)) {
        static_assert(std::is_base_of_v<C, T>);
        std::string n = name;
        type_.ops.push_back({std::move(name), detail::opArgKindOf<A>(), [fn, n](Component& c, const OpArg& a) {
                                 (static_cast<C&>(c).*fn)(detail::opArgAs<A>(a, n));
                             }});
        return *this;
    }

    template <class M, class C>
    TypeBuilder& receive(std::string name, void (C::*fn)(M)) {
        static_assert(std::is_base_of_v<C, T>);
        using D = std::decay_t<M>;
        std::string n = name;
        type_.messages.push_back({std::move(name), [fn, n](Component& c, const std::any& a) {
                                      if (const D* v = std::any_cast<D>(&a)) (static_cast<C&>(c).*fn)(*v);
                                      else messageTypeMismatch(n, c);
                                  }});
        return *this;
    }

    template <class C>
    TypeBuilder& receive(std::string name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        type_.messages.push_back({std::move(name), [fn](Component& c, const std::any&) { (static_cast<C&>(c).*fn)(); }});
        return *this;
    }

    template <class C>
    TypeBuilder& routine(std::string name, Routine (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        type_.routines.push_back({std::move(name), [fn](Component& c) { return (static_cast<C&>(c).*fn)(); }});
        return *this;
    }

    const ComponentType& type() const { return type_; }

private:
    static void messageTypeMismatch(const std::string& message, Component& c);
    ComponentType& type_;
};

template <class T>
void TypeBuilder<T>::messageTypeMismatch(const std::string& message, Component& c) {
    extern void logMessageTypeMismatch(const std::string&, Component&);
    logMessageTypeMismatch(message, c);
}

template <class T>
TypeBuilder<T> ComponentRegistry::add(std::string name) {
    ComponentType& t = detail::typeSlot<T>();
    t.name = std::move(name);
    t.fields.clear();
    ++detail::fieldsRevision;
    t.ops.clear();
    t.messages.clear();
    t.routines.clear();
    enlist(t);
    return TypeBuilder<T>(t);
}

namespace detail {
template <class A>
std::decay_t<A> opArgAs(const OpArg& a, const std::string& op) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, int>) {
        if (auto* i = std::get_if<int>(&a)) return *i;
        if (auto* f = std::get_if<float>(&a)) return static_cast<int>(*f);
    } else if constexpr (std::is_same_v<D, float>) {
        if (auto* f = std::get_if<float>(&a)) return *f;
        if (auto* i = std::get_if<int>(&a)) return static_cast<float>(*i);
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        if (auto* s = std::get_if<std::string>(&a)) return D(*s);
    } else if constexpr (std::is_same_v<D, SceneObject*>) {
        if (auto* r = std::get_if<Ref<SceneObject>>(&a)) return r->get();
    } else if constexpr (std::is_same_v<D, Ref<SceneObject>>) {
        if (auto* r = std::get_if<Ref<SceneObject>>(&a)) return *r;
    }
    throw FieldError("operation " + op + " takes " + opArgKindName(opArgKindOf<A>()));
}
}  // namespace detail

// Calls a registered operation by name on a component. Returns false (and logs an
// error naming the type and operation) when there is none or the argument does not fit.
bool callOperation(Component& component, std::string_view op, const OpArg& arg = {});

}  // namespace kestrel
