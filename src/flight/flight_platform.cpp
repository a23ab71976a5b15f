/*
 * Gives the seam a store held in memory for when no adapter overrides it, checks sprite names as
 * content is read, and scales the HUD text.
 */
#include "flight/flight_platform.h"

#include "platform/core/screen.h"

#include <algorithm>

namespace kestrel {

float FlightPlatform::getFloat(const std::string& key) {
    // find() rather than [], which would insert the key and make hasFloat() true after a mere
    // read.
    auto it = memoryFloats_.find(key);
    return it == memoryFloats_.end() ? 0.0f : it->second;
}

void FlightPlatform::setFloat(const std::string& key, float value) { memoryFloats_[key] = value; }

bool FlightPlatform::hasFloat(const std::string& key) { return memoryFloats_.count(key) > 0; }

int FlightPlatform::getInt(const std::string& key) {
    auto it = memoryInts_.find(key);
    return it == memoryInts_.end() ? 0 : it->second;
}

void FlightPlatform::setInt(const std::string& key, int value) { memoryInts_[key] = value; }

void FieldCodec<SpriteName>::read(const Json& j, SpriteName& out, FieldContext&) {
    if (j.is_null()) {
        out = {};
        return;
    }
    if (!j.is_string()) throw FieldError("expected a sprite name, found " + jsonTypeName(j));
    std::string name = j.get<std::string>();
    if (!name.empty() && !FlightPlatform::get().spriteExists(name))
        throw FieldError("no sprite named \"" + name + "\"");
    out.name = std::move(name);
}

float hudLabelPixels() {
    const float k = static_cast<float>(Screen::height()) / 720.0f;
    // Height 1080 gives k = 1.5 and 27 px; height 480 gives k = 0.67, raised to 0.75, so text
    // stops shrinking at 13.5 px.
    return 18.0f * std::max(k, 0.75f);
}

}  // namespace kestrel
