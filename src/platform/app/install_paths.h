#pragma once
// Where an installed or a freshly built kestrel finds its content, and what it calls itself.
//
// The content folder is, in this order: the one given by --assets; the source tree's assets/
// when the binary runs from the build folder it was built in; else <the binary's folder>/../share/kestrel
// (the layout `cmake --install` and the .deb make).

#include <string>

namespace kestrel {

struct AssetsLookup {
    std::string dir;     // the folder found; empty when none exists
    std::string source;  // how it was found: "--assets", "build tree" or "installed"
    std::string tried;   // when none: the folders looked at, for the error
};

// `given`: the --assets value (may be empty). `buildAssets` and `buildBinDir`: the source tree's
// assets and the folder the binary was built into (compiled in). `exeDir`: where the running
// binary is (empty when unknown).
AssetsLookup findAssetsDir(const std::string& given, const std::string& buildAssets, const std::string& buildBinDir,
                           const std::string& exeDir);

// The folder of the running binary (/proc/self/exe), or empty.
std::string executableDir();

// A file of the player's under an XDG base folder: $VAR/kestrel/NAME, else
// $HOME/FALLBACK/kestrel/NAME; empty when neither is set.
std::string userFile(const char* xdgVar, const char* homeFallback, const std::string& name);
// $XDG_STATE_HOME/kestrel/kestrel.log (~/.local/state/kestrel/): the log of a run without --log.
std::string defaultLogPath();
// Opens the default log, making its folder (the user's own). A log that cannot be had is said
// on the console and the game goes on without one.
void openDefaultLog();

// "kestrel 0.1 (git 1a2b3c4)" or "kestrel 0.1" when built outside git.
std::string versionText();

}  // namespace kestrel
