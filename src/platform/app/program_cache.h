#pragma once
// Things a run makes that take longer to make than to read, kept for the next runs of
// the same program in $XDG_CACHE_HOME/kestrel/ (~/.cache/kestrel/). Each file starts
// with the key it was made under, and a reader takes it only under the same key: a
// rebuilt or another program, or other inputs, make it again.

#include <cstdint>
#include <cstring>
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
// 64 bits, eight bytes at a step (a multiply and a shift each: the whole content is digested
// at every start), the last 0-7 bytes with their count: the digest kept beside what a key
// alone does not vouch for (a file cut short, changed on disk, or content read from a folder).
// Any one changed step changes the digest.
class Digest {
public:
    Digest& mix(std::string_view bytes) {
        const char* p = bytes.data();
        size_t n = bytes.size();
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            step(w);
        }
        uint64_t tail = 0;
        std::memcpy(&tail, p, n);
        step(tail | static_cast<uint64_t>(n) << 56);
        return *this;
    }
    uint64_t value() const { return h_; }

private:
    void step(uint64_t w) {
        h_ = (h_ ^ w) * 0x9E3779B97F4A7C15ull;
        h_ ^= h_ >> 29;
    }
    uint64_t h_ = 1469598103934665603ull;
};

// Writes `bytes` to `path` in the same way, making its folder; false when it could not.
bool writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace kestrel
