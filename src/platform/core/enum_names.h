#pragma once
// Enum fields by member name in content files. The core reads an enum as its
// integer; a game header that names the members reads and writes them as text
// (the integer is still accepted):
//
//   KESTREL_ENUM_NAMES(WeaponKind, {"Gun", WeaponKind::Gun}, {"Missile", WeaponKind::Missile});
//
// at namespace scope after the enum, before the type is registered.

#include "platform/core/field_codec.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kestrel {

template <class E>
struct EnumNames;

template <class E>
struct NamedEnumCodec {
    static void read(const Json& j, E& out, FieldContext& ctx) {
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            std::string known;
            for (const auto& [name, value] : EnumNames<E>::list()) {
                if (name == s) {
                    out = value;
                    return;
                }
                known += (known.empty() ? "" : ", ") + std::string(name);
            }
            throw FieldError("\"" + s + "\" is not one of " + known);
        }
        std::underlying_type_t<E> v{};
        FieldCodec<std::underlying_type_t<E>>::read(j, v, ctx);
        out = static_cast<E>(v);
    }
    static Json write(const E& v) {
        for (const auto& [name, value] : EnumNames<E>::list())
            if (value == v) return std::string(name);
        return static_cast<std::underlying_type_t<E>>(v);
    }
};

}  // namespace kestrel

#define KESTREL_ENUM_NAMES(E, ...)                                                  \
    template <>                                                                     \
    struct kestrel::EnumNames<E> {                                                  \
        static std::span<const std::pair<std::string_view, E>> list() {             \
            static constexpr std::pair<std::string_view, E> names[] = {__VA_ARGS__}; \
            return names;                                                           \
        }                                                                           \
    };                                                                              \
    template <>                                                                     \
    struct kestrel::FieldCodec<E, void> : kestrel::NamedEnumCodec<E> {}
