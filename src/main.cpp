// kestrel: the game, its headless runs, its content check and its store tool.
//
//   kestrel [options]            play from --scene (default "Splash")
//   kestrel --validate           load every scene and template; print ok or the errors
//   kestrel store dump|get|set|reset [--store PATH]
//
// Exit status: 0 a normal end, 1 a content or store error, 2 bad arguments.

#include "content/loader.h"
#include "content/registration.h"
#include "platform/app/input_script.h"
#include "platform/app/options.h"
#include "platform/app/settings.h"
#include "platform/core/core.h"
#include "platform/core/screen.h"
#include "platform/store/pref_store.h"
#include "platform/store/store_tool.h"

#include <fmt/format.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#ifndef KESTREL_ASSETS_DIR
#define KESTREL_ASSETS_DIR "assets"
#endif

using namespace kestrel;

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

// A failure that ends the run with status 1; the message is printed and logged.
struct RunError {
    std::string message;
};

// The frame loop without a window: with --fixed-dt every frame lasts that long and
// frames follow each other at once; otherwise frames are paced at 60 per second of
// wall time, as vsync paces the window, and dt is the measured time. Stops at
// --frames, --seconds (unscaled time), a quit request or SIGINT/SIGTERM.
void runHeadless(Engine& engine, const AppOptions& o) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kFrame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    auto last = Clock::now();
    auto next = last;
    int64_t frames = 0;
    while (!engine.quitRequested() && !g_stop) {
        if (o.frames >= 0 && frames >= o.frames) break;
        if (o.seconds >= 0 && Time::unscaledTime() >= o.seconds - 1e-9) break;
        double dt = o.fixedDt;
        if (dt <= 0) {
            next += kFrame;
            std::this_thread::sleep_until(next);
            auto now = Clock::now();
            if (now - next > 8 * kFrame) next = now;  // fell far behind (a debugger, a stall): do not race
            dt = std::chrono::duration<double>(now - last).count();
            last = now;
        }
        engine.frame(dt);
        ++frames;
    }
}

std::string assetsDirOf(const AppOptions& o) {
    std::string dir = o.assetsDir.empty() ? std::string(KESTREL_ASSETS_DIR) : o.assetsDir;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) throw RunError{fmt::format("No content folder \"{}\"", dir)};
    return dir;
}

void loadSettings(const AppOptions& o, const std::string& assets) {
    std::string path = o.settingsPath.empty() ? assets + "/settings.json" : o.settingsPath;
    Settings s;
    std::error_code ec;
    if (o.settingsPath.empty() && !std::filesystem::exists(path, ec)) {
        Log::info(fmt::format("No settings file \"{}\": using the defaults", path));
    } else {
        try {
            s = Settings::load(path);
        } catch (const SettingsError& e) {
            throw RunError{e.what()};
        }
    }
    if (o.offline) s.network = NetworkMode::Unreachable;
    Settings::install(s);
}

int validate(const AppOptions& o) {
    const std::string assets = assetsDirOf(o);
    loadSettings(o, assets);
    Engine engine;
    ContentLoader loader(assets);
    auto errors = loader.loadTemplates(engine.scene());
    auto sceneErrors = loader.validateScenes(engine.scene());
    errors.insert(errors.end(), sceneErrors.begin(), sceneErrors.end());
    if (errors.empty()) {
        std::printf("ok\n");
        return 0;
    }
    for (const auto& e : errors) std::printf("%s\n", e.c_str());
    return 1;
}

int play(const AppOptions& o) {
    const std::string assets = assetsDirOf(o);
    loadSettings(o, assets);
    Screen::setSize(o.width, o.height);

    std::string error;
    const std::string storePath = o.storePath.empty() ? PrefStore::defaultPath() : o.storePath;
    auto store = PrefStore::open(storePath, error);
    if (!store) throw RunError{error};

    Engine engine;
    ContentLoader loader(assets);
    for (const auto& e : loader.loadTemplates(engine.scene())) throw RunError{e};
    // Every scene is checked now, so a broken file stops the start instead of a level.
    for (const auto& e : loader.validateScenes(engine.scene())) throw RunError{e};
    loader.registerScenes(engine.scenes());
    if (!engine.scenes().has(o.scene))
        throw RunError{fmt::format("No scene \"{}\" in \"{}/scenes\"", o.scene, assets)};

    std::unique_ptr<SceneScriptSink> sink;
    std::unique_ptr<InputScriptPlayer> player;
    if (!o.inputScript.empty()) {
        ScriptParseResult script = loadInputScript(o.inputScript);
        if (!script.ok()) throw RunError{script.error};
        if (std::string bad = SceneScriptSink::check(script.events, o.inputScript); !bad.empty()) throw RunError{bad};
        sink = std::make_unique<SceneScriptSink>();
        player = std::make_unique<InputScriptPlayer>(std::move(script.events), *sink);
        engine.addSubsystem(player.get());
    }
    // Last: the store commits after everything else of the frame has written.
    engine.addSubsystem(store.get());

    if (!engine.scenes().loadNow(engine.scene(), o.scene))
        throw RunError{fmt::format("Scene \"{}\" did not load", o.scene)};
    Log::info("Kestrel started");
    // The window's loop replaces this one when a window is wanted (not --headless).
    if (!o.headless) Log::info("No window in this build: running headless");
    runHeadless(engine, o);
    Log::info("Kestrel stopped");
    engine.removeSubsystem(store.get());
    if (!store->save()) throw RunError{fmt::format("Cannot write the store \"{}\"", storePath)};
    if (player) engine.removeSubsystem(player.get());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ParsedOptions parsed = parseOptions(argc, argv);
    if (!parsed.ok()) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 2;
    }
    const AppOptions& o = parsed.options;
    if (o.help) {
        std::fputs(optionsHelp().c_str(), stdout);
        return 0;
    }
    if (!o.storeCommand.empty()) return runStoreCommand(o.storeCommand, o.storePath, std::cout, std::cerr);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    if (!o.logPath.empty() && !Log::openFile(o.logPath)) return 1;
    if (o.seed) Random::seed(*o.seed);
    registerAllComponents();
    try {
        return o.validate ? validate(o) : play(o);
    } catch (const RunError& e) {
        Log::error(e.message);
        return 1;
    }
}
