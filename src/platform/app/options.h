#pragma once
// What the kestrel command line asks for. Parsed in app/options.cpp; read by the
// application loop and by every subsystem that has a say in it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

struct AppOptions {
    bool headless = false;          // no window, no audio device (offscreen GL when it can be had)
    std::string scene = "Splash";   // first scene
    std::string storePath;          // empty: $XDG_DATA_HOME/kestrel/prefs.sqlite
    std::string settingsPath;       // empty: <assets>/settings.json
    std::string assetsDir;          // empty: the build tree's assets/, else <bin>/../share/kestrel
    std::optional<uint64_t> seed;
    double fixedDt = 0;             // > 0: every frame lasts this long, run as fast as possible
    double seconds = -1;            // >= 0: stop after this much unscaled time
    int64_t frames = -1;            // >= 0: stop after this many frames
    std::string inputScript;        // --input FILE
    std::string recordPath;         // --record FILE: write what the frames read as an input script
    std::string replayPath;         // --replay FILE: play a recording back
    // A replayed run without a fixed step: each frame's length in microseconds, in order
    // (the run ends after the last). Set from the recording, not the command line.
    std::vector<int64_t> replayFrameMicros;
    bool autoplay = false;
    bool autoplayOnce = false;      // --autoplay-once: the bot plays, but presses no Next or Replay
    bool offline = false;           // network reported unreachable
    bool debugTouch = false;        // --debug-touch: the layout screen's touch diagnostic shows
    std::string logPath;            // empty: $XDG_STATE_HOME/kestrel/kestrel.log
    bool logDebug = false;          // --log-level debug: the per-frame diagnostic lines too
    std::string screenshotPath;
    double screenshotAt = 0;        // seconds of unscaled time
    int width = 1280, height = 720;
    // Frames per second the window loop is held to when the display does not pace
    // it (no vsync, as under Xvfb, minimised, headless without --fixed-dt); 0 lifts
    // the cap and turns vsync off, for measuring what the machine can draw.
    int maxFps = 60;
    bool validate = false;
    bool help = false;
    bool version = false;           // --version: print the version and the commit, and end
    // `kestrel store dump|get KEY|set KEY TYPE VALUE|reset`: the verb and its arguments.
    std::vector<std::string> storeCommand;
};

// Parsed in options.cpp. `error` is a one-line message when the arguments are bad
// (the caller prints it and exits with status 2).
struct ParsedOptions {
    AppOptions options;
    std::string error;
    bool ok() const { return error.empty(); }
};
ParsedOptions parseOptions(int argc, const char* const* argv);
std::string optionsHelp();

}  // namespace kestrel
