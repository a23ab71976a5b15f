/*
 * Finds the content folder, builds paths for per-user files, opens the default log and words the
 * version. The folder search works only on the strings passed in and the disk, with
 * executableDir() able to supply its last argument. The log path comes from the environment
 * through userFile(). File system errors land in error codes, and an empty string stands for "not
 * found".
 */
#include "platform/app/install_paths.h"

#include "platform/app/version.h"
#include "platform/core/log.h"

#include <fmt/format.h>

#include <cstdlib>

#include <filesystem>
#include <system_error>

namespace kestrel {

namespace fs = std::filesystem;

namespace {

bool isDir(const std::string& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

// Compares the folders on disk, not their spelling, so a symlinked path still matches; a missing
// folder gives false.
bool sameFolder(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

}  // namespace

AssetsLookup findAssetsDir(const std::string& given, const std::string& buildAssets, const std::string& buildBinDir,
                           const std::string& exeDir) {
    AssetsLookup r;
    if (!given.empty()) {
        r.source = "--assets";
        // A wrong --assets ends the search here instead of falling back to other content.
        if (isDir(given)) r.dir = given;
        else r.tried = given;
        return r;
    }
    // The build tree's content serves only the binary that is still in the build tree: an
    // installed copy on the same machine must not read a source checkout that happens to be there.
    const bool inBuildTree = exeDir.empty() || sameFolder(exeDir, buildBinDir);
    if (inBuildTree && isDir(buildAssets)) {
        r.dir = buildAssets;
        r.source = "build tree";
        return r;
    }
    std::string installed;
    // For "/usr/bin" this gives "/usr/share/kestrel".
    if (!exeDir.empty()) installed = (fs::path(exeDir).parent_path() / "share" / "kestrel").lexically_normal().string();
    if (isDir(installed)) {
        r.dir = installed;
        r.source = "installed";
        return r;
    }
    r.tried = inBuildTree ? buildAssets : "";
    // The separator closes one quote and opens the next, so a message that puts quotes around
    // `tried` shows two folders as "a", "b".
    if (!installed.empty()) r.tried += (r.tried.empty() ? "" : "\", \"") + installed;
    return r;
}

std::string executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path().string();
}

std::string userFile(const char* xdgVar, const char* homeFallback, const std::string& name) {
    const char* xdg = std::getenv(xdgVar);
    // A variable set to an empty string counts as unset.
    if (xdg && *xdg) return (fs::path(xdg) / "kestrel" / name).string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (fs::path(home) / homeFallback / "kestrel" / name).string();
    return {};
}

std::string defaultLogPath() { return userFile("XDG_STATE_HOME", ".local/state", "kestrel.log"); }

void openDefaultLog() {
    const std::string path = defaultLogPath();
    if (path.empty()) return;
    const fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    // Must be asked before the folder is created: only a new folder is narrowed to its owner, and
    // an existing one keeps its permissions.
    const bool made = !fs::exists(parent, ec);
    fs::create_directories(parent, ec);
    if (!ec && made) fs::permissions(parent, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) {
        Log::error(fmt::format("Cannot create the log folder \"{}\": {}", parent.string(), ec.message()));
        return;
    }
    Log::openFile(path);  // says why when it cannot
}

std::string versionText() {
    std::string v = std::string("kestrel ") + kVersion;
    if (kGitHash[0] != '\0') v += std::string(" (git ") + kGitHash + ")";
    return v;
}

}  // namespace kestrel
