/*
 * Keeps computed bytes in files made of the key, a newline and the bytes, and gives them back only
 * under the same key. keep() builds that text and hands it to writeWholeFile; readKept checks the
 * key and strips it off.
 */
#include "platform/app/program_cache.h"

#include "platform/app/install_paths.h"
#include "platform/app/read_file.h"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace kestrel {

const std::string& programKey() {
    // Worked out once, on the first call, so the key stays the same for the whole run even if the
    // binary is replaced meanwhile.
    static const std::string key = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec || exe.empty()) return std::string();
        const auto size = fs::file_size(exe, ec);
        if (ec) return std::string();
        const auto when = fs::last_write_time(exe, ec).time_since_epoch().count();
        if (ec) return std::string();
        return fmt::format("{} {} {} {}", versionText(), exe.string(), size, when);
    }();
    return key;
}

std::string programCacheFile(const std::string& name) { return userFile("XDG_CACHE_HOME", ".cache", name); }

bool readKept(const std::string& path, const std::string& key, std::string& bytes) {
    bytes.clear();
    if (path.empty() || key.empty()) return false;
    std::string text, error;
    if (!readWholeFile(path, text, error)) return false;
    // The size test must come first, as it makes text[key.size()] valid. The newline test stops
    // key "a 1" from matching a file kept under "a 12".
    if (text.size() <= key.size() || text.compare(0, key.size(), key) != 0 || text[key.size()] != '\n') return false;
    bytes.assign(text, key.size() + 1, std::string::npos);
    return true;
}

void keep(const std::string& path, const std::string& key, std::string_view bytes) {
    if (path.empty() || key.empty()) return;
    std::string text;
    text.reserve(key.size() + 1 + bytes.size());
    text.append(key).push_back('\n');
    text.append(bytes);
    writeWholeFile(path, text);
}

bool writeWholeFile(const std::string& path, std::string_view bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The process id keeps two runs from writing the same temporary file, and staying in the same
    // folder lets rename replace the target in one step.
    const std::string part = fmt::format("{}.{}", path, ::getpid());
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed after a short write too; buffered bytes may
    // fail only here.
    written = std::fclose(f) == 0 && written;
    if (written) fs::rename(part, path, ec);
    if (!written || ec) {
        fs::remove(part, ec);
        return false;
    }
    return true;
}

}  // namespace kestrel
