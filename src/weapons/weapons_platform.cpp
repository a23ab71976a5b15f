/*
 * Keeps the default integer store in memory and reads sound clip names from JSON, checking them
 * with the installed platform.
 */
#include "weapons/weapons_platform.h"

namespace kestrel {

int WeaponsPlatform::getInt(const std::string& key) {
    auto it = memoryInts_.find(key);
    return it == memoryInts_.end() ? 0 : it->second;
}

void WeaponsPlatform::setInt(const std::string& key, int value) { memoryInts_[key] = value; }

void FieldCodec<SoundClip>::read(const Json& j, SoundClip& out, FieldContext&) {
    if (j.is_null()) {
        out = {};
        return;
    }
    if (!j.is_string()) throw FieldError("expected a sound clip name, found " + jsonTypeName(j));
    std::string name = j.get<std::string>();
    // The empty name skips the lookup because it means no clip; on a throw, out keeps its old
    // value.
    if (!name.empty() && !WeaponsPlatform::get().soundExists(name))
        throw FieldError("no sound clip named \"" + name + "\"");
    out.name = std::move(name);
}

}  // namespace kestrel
