#pragma once
// Fixed-size arrays as fields (one element per level, per lane ...): a JSON array
// of exactly N values, each read by its element's codec; references in it are
// remapped when a template is copied. Include before registering such a field.

#include "platform/core/field_codec.h"

#include <array>

namespace kestrel {

template <class T, size_t N>
struct FieldCodec<std::array<T, N>> {
    static void read(const Json& j, std::array<T, N>& out, FieldContext& c) {
        if (!j.is_array() || j.size() != N)
            throw FieldError("expected an array of " + std::to_string(N) + " values, found " +
                             (j.is_array() ? std::to_string(j.size()) + " values" : jsonTypeName(j)));
        std::array<T, N> v{};
        for (size_t i = 0; i < N; ++i) {
            try {
                FieldCodec<T>::read(j[i], v[i], c);
            } catch (const FieldError& e) {
                throw FieldError("element " + std::to_string(i) + ": " + e.what());
            }
        }
        out = std::move(v);
    }
    static Json write(const std::array<T, N>& v) {
        Json a = Json::array();
        for (const auto& x : v) a.push_back(FieldCodec<T>::write(x));
        return a;
    }
    static void remap(std::array<T, N>& v, const RefRemap& m) {
        if constexpr (requires(T& x) { FieldCodec<T>::remap(x, m); })
            for (auto& x : v) FieldCodec<T>::remap(x, m);
    }
};

}  // namespace kestrel
