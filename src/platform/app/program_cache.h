#pragma once
// Things a run makes that take longer to make than to read, kept for the next runs of
// the same program in $XDG_CACHE_HOME/kestrel/ (~/.cache/kestrel/). Each file starts
// with the key it was made under, and a reader takes it only under the same key: a
// rebuilt or another program, or other inputs, make it again.

#include <string>
#include <string_view>

namespace kestrel {

// This program's key: its version text, path, size and modification time. Empty where the
// running binary cannot be found (the browser); nothing is kept under an empty key.
const std::string& programKey();

// The file NAME in the cache folder; empty when no folder can be named.
std::string programCacheFile(const std::string& name);

// The bytes kept in `path` under `key`; false when there are none, or they were kept under
// another key.
bool readKept(const std::string& path, const std::string& key, std::string& bytes);
// Keeps `bytes` in `path` under `key`, written whole or not at all (a run reading it
// meanwhile sees the old file or the new); quietly nothing when it cannot be written.
void keep(const std::string& path, const std::string& key, std::string_view bytes);
// Writes `bytes` to `path` in the same way, making its folder; false when it could not.
bool writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace kestrel
