#pragma once
// Where a text sits in its rectangle; shared by the retained Text widget and GUI labels.
#include "platform/core/field_codec.h"

#include <string_view>

namespace kestrel {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// Column 0..2 (left, centre, right) and row 0..2 (upper, middle, lower).
inline int anchorColumn(TextAnchor a) { return static_cast<int>(a) % 3; }
inline int anchorRow(TextAnchor a) { return static_cast<int>(a) / 3; }

const char* textAnchorName(TextAnchor a);
// False when the name is none of the nine.
bool parseTextAnchor(std::string_view name, TextAnchor& out);

// Content names the anchor ("MiddleCenter") or gives its number 0..8.
template <>
struct FieldCodec<TextAnchor> {
    static void read(const Json& j, TextAnchor& out, FieldContext&);
    static Json write(const TextAnchor& a) { return textAnchorName(a); }
};

}  // namespace kestrel
