/*
 * Converts text anchors to and from their names, and reads them from content given as a name or a
 * number.
 */
#include "platform/gui/text_anchor.h"

namespace kestrel {

namespace {
// Indexed by the enum's value, so the order must match TextAnchor: MiddleCenter is 4, as is its
// name here.
constexpr const char* kNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                  "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
}

const char* textAnchorName(TextAnchor a) {
    int i = static_cast<int>(a);
    return i >= 0 && i < 9 ? kNames[i] : "UpperLeft";
}

// The match is case-sensitive, and `out` keeps its value when nothing matches.
bool parseTextAnchor(std::string_view name, TextAnchor& out) {
    for (int i = 0; i < 9; ++i)
        if (name == kNames[i]) {
            out = static_cast<TextAnchor>(i);
            return true;
        }
    return false;
}

void FieldCodec<TextAnchor>::read(const Json& j, TextAnchor& out, FieldContext&) {
    if (j.is_string()) {
        if (!parseTextAnchor(j.get<std::string>(), out))
            throw FieldError("unknown alignment \"" + j.get<std::string>() +
                             "\" (UpperLeft, UpperCenter, ... LowerRight)");
        return;
    }
    if (j.is_number_integer()) {
        auto v = j.get<long long>();
        // Checked before the cast, so anchorRow() and anchorColumn() stay within 0..2.
        if (v < 0 || v > 8) throw FieldError("alignment " + std::to_string(v) + " is out of range 0..8");
        out = static_cast<TextAnchor>(v);
        return;
    }
    throw FieldError("expected an alignment name, found " + jsonTypeName(j));
}

}  // namespace kestrel
