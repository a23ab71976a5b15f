#pragma once
// How a field's value is read from content and written back out.
//
// Content files give field values as JSON. FieldCodec<T> turns JSON into a T
// (throwing FieldError with a message naming what was wrong; the loader adds
// the file, position and field), turns a T back into JSON, and for references
// remaps the target when a template is copied. Other engine modules specialise
// it for their own types (sprites, clips, meshes go through the Assets table).

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kestrel {

class SceneObject;
class Component;
using Json = nlohmann::json;

class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Resolves the names in field values while content is loaded.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // An object named by path ("Canvas/Panel/Button"), relative to the file being loaded;
    // null when there is none.
    virtual SceneObject* findObject(std::string_view path) = 0;
};

// Maps the slots of template objects and components to those of their copy.
class RefRemap {
public:
    virtual ~RefRemap() = default;
    virtual SlotId map(SlotId id) const = 0;
};

std::string jsonTypeName(const Json& j);

template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static void read(const Json& j, bool& out, FieldContext&) {
        if (!j.is_boolean()) throw FieldError("expected true or false, found " + jsonTypeName(j));
        out = j.get<bool>();
    }
    static Json write(const bool& v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void read(const Json& j, T& out, FieldContext&) {
        if (j.is_number_integer()) {
            auto v = j.get<long long>();
            if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
                v > static_cast<long long>(std::numeric_limits<T>::max()))
                throw FieldError("integer " + std::to_string(v) + " is out of range");
            out = static_cast<T>(v);
            return;
        }
        if (j.is_number_unsigned()) {
            auto v = j.get<unsigned long long>();
            if (v > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
                throw FieldError("integer " + std::to_string(v) + " is out of range");
            out = static_cast<T>(v);
            return;
        }
        throw FieldError("expected an integer, found " + jsonTypeName(j));
    }
    static Json write(const T& v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void read(const Json& j, T& out, FieldContext&) {
        if (!j.is_number()) throw FieldError("expected a number, found " + jsonTypeName(j));
        out = j.get<T>();
    }
    static Json write(const T& v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void read(const Json& j, T& out, FieldContext& c) {
        std::underlying_type_t<T> v{};
        FieldCodec<std::underlying_type_t<T>>::read(j, v, c);
        out = static_cast<T>(v);
    }
    static Json write(const T& v) { return static_cast<std::underlying_type_t<T>>(v); }
};

template <>
struct FieldCodec<std::string> {
    static void read(const Json& j, std::string& out, FieldContext&) {
        if (!j.is_string()) throw FieldError("expected a text, found " + jsonTypeName(j));
        out = j.get<std::string>();
    }
    static Json write(const std::string& v) { return v; }
};

namespace detail {
template <int N>
void readFloats(const Json& j, float* out, const char* what) {
    if (!j.is_array() || j.size() != N)
        throw FieldError(std::string("expected ") + what + " as an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) throw FieldError(std::string("expected ") + what + " as numbers, element " +
                                                std::to_string(i) + " is " + jsonTypeName(j[i]));
        out[i] = j[i].get<float>();
    }
}
}  // namespace detail

template <>
struct FieldCodec<Vec2> {
    static void read(const Json& j, Vec2& out, FieldContext&) { detail::readFloats<2>(j, &out.x, "a 2-vector"); }
    static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
};

template <>
struct FieldCodec<Vec3> {
    static void read(const Json& j, Vec3& out, FieldContext&) { detail::readFloats<3>(j, &out.x, "a 3-vector"); }
    static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};

template <>
struct FieldCodec<Vec4> {
    static void read(const Json& j, Vec4& out, FieldContext&) { detail::readFloats<4>(j, &out.x, "a 4-vector"); }
    static Json write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};

// Rotations are written as Euler angles in degrees, [x, y, z].
template <>
struct FieldCodec<Quat> {
    static void read(const Json& j, Quat& out, FieldContext&) {
        Vec3 e;
        detail::readFloats<3>(j, &e.x, "a rotation (Euler degrees)");
        out = math::euler(e);
    }
    static Json write(const Quat& q) { return FieldCodec<Vec3>::write(math::eulerAngles(q)); }
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static void read(const Json& j, Color& out, FieldContext&);
    static Json write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
};

// The object a reference value names: null for null or "" (an empty reference),
// else the object at that path; throws when the value is not a path or names nothing.
SceneObject* readObjectPath(const Json& j, FieldContext& c);

// A reference to a scene object is its path; null or "" leaves it empty.
template <>
struct FieldCodec<Ref<SceneObject>> {
    static void read(const Json& j, Ref<SceneObject>& out, FieldContext& c);
    static Json write(const Ref<SceneObject>& r);
    static void remap(Ref<SceneObject>& r, const RefRemap& m) { r = Ref<SceneObject>::fromSlot(m.map(r.slotId())); }
};

// A reference to a component is the path of its object; the first component of
// the field's type on that object is taken.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<!std::is_same_v<T, SceneObject>>> {
    static void read(const Json& j, Ref<T>& out, FieldContext& c) {
        SceneObject* o = readObjectPath(j, c);
        if (!o) {
            out.reset();
            return;
        }
        T* found = o->getComponent<T>();
        if (!found) throw FieldError("object \"" + j.get<std::string>() + "\" has no component of the field's type");
        out = Ref<T>(found);
    }
    static Json write(const Ref<T>& r);
    static void remap(Ref<T>& r, const RefRemap& m) { r = Ref<T>::fromSlot(m.map(r.slotId())); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void read(const Json& j, std::vector<T>& out, FieldContext& c) {
        if (!j.is_array()) throw FieldError("expected an array, found " + jsonTypeName(j));
        std::vector<T> v(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldCodec<T>::read(j[i], v[i], c);
            } catch (const FieldError& e) {
                throw FieldError("element " + std::to_string(i) + ": " + e.what());
            }
        }
        out = std::move(v);
    }
    static Json write(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& x : v) a.push_back(FieldCodec<T>::write(x));
        return a;
    }
    static void remap(std::vector<T>& v, const RefRemap& m) {
        if constexpr (requires(T& x) { FieldCodec<T>::remap(x, m); })
            for (auto& x : v) FieldCodec<T>::remap(x, m);
    }
};

// Assets (meshes, sprites, clips, fonts) are named; the name is looked up in the
// Assets table of the asset's type.
template <class T>
struct FieldCodec<std::shared_ptr<T>> {
    static void read(const Json& j, std::shared_ptr<T>& out, FieldContext&) {
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
            out.reset();
            return;
        }
        if (!j.is_string()) throw FieldError("expected an asset name, found " + jsonTypeName(j));
        auto name = j.get<std::string>();
        auto a = Assets::find<T>(name);
        if (!a) throw FieldError("no " + std::string(Assets::kindName<T>()) + " asset named \"" + name + "\"");
        out = std::move(a);
    }
    static Json write(const std::shared_ptr<T>& a) {
        if (!a) return nullptr;
        return Assets::nameOf(a.get());
    }
};

template <class T>
Json FieldCodec<Ref<T>, std::enable_if_t<!std::is_same_v<T, SceneObject>>>::write(const Ref<T>& r) {
    T* c = r.get();
    if (!c) return nullptr;
    return static_cast<const Component*>(c)->object().path();
}

}  // namespace kestrel
