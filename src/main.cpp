// kestrel: the game, its headless runs, its content check and its store tool.
//
//   kestrel [options]            play from --scene (default "Splash")
//   kestrel --validate           load every scene and template; print ok or the errors
//   kestrel store dump|get|set|reset [--store PATH]
//
// Exit status: 0 a normal end, 1 a content or store error, 2 bad arguments.

#include "autoplay/autoplay.h"
#include "content/demo_scene.h"
#include "content/loader.h"
#include "content/meshes.h"
#include "content/registration.h"
#include "content/sounds.h"
#include "content/textures.h"
#include "frontend/control_settings.h"
#include "frontend/frontend_platform.h"
#include "controls/control_layout.h"
#include "platform/ads/simulated_ad_service.h"
#include "platform/app/application.h"
#include "platform/app/input_script.h"
#include "platform/app/install_paths.h"
#include "platform/app/options.h"
#include "platform/app/program_cache.h"
#include "platform/app/read_file.h"
#include "platform/app/recording.h"
#include "platform/app/script_input.h"
#include "platform/app/services.h"
#include "platform/app/settings.h"
#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/render/window.h"
#include "platform/store/pref_store.h"
#include "platform/store/store_tool.h"
#include "weapons/player_stock.h"

#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#ifndef KESTREL_ASSETS_DIR
#define KESTREL_ASSETS_DIR "assets"
#endif
#ifndef KESTREL_BUILD_BIN_DIR
#define KESTREL_BUILD_BIN_DIR ""
#endif

using namespace kestrel;

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

// A failure that ends the run with status 1; the message is printed and logged.
struct RunError {
    std::string message;
};

// Turns SIGINT/SIGTERM into a quit request at the start of the next frame.
class SignalQuit : public Subsystem {
public:
    void beginFrame() override {
        if (g_stop) Engine::current().requestQuit();
    }
};

// Hands the memory freed by start-up and by each scene load back to the system. glibc keeps
// freed blocks for reuse: the models and pictures made on worker threads leave arenas mostly
// empty once on the GPU, and parsed scene files (the first frame also checks every scene)
// leave holes in the main heap. A trim costs a few milliseconds: it is done at the end of a
// scene's second frame, so the first one (and the start-up figure) does not wait for it.
class MemoryTrim : public Subsystem {
public:
    void sceneLoaded() override { framesLeft_ = 2; }
    void endFrame() override {
        if (framesLeft_ == 0 || --framesLeft_ > 0) return;
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }

private:
    int framesLeft_ = 2;
};

// The log (and a recording) is written from the start as it opens: it must never be the
// store or one of its files (the same path, or the same file by another name).
std::string logClash(const std::string& log, const std::string& store, const char* option = "--log") {
    namespace fs = std::filesystem;
    if (store.empty()) return {};
    std::error_code ec;
    const fs::path logAt = fs::weakly_canonical(log, ec);
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".lock"}) {
        const std::string file = store + suffix;
        std::error_code e1, e2;
        const fs::path fileAt = fs::weakly_canonical(file, e1);
        if ((!ec && !e1 && fileAt == logAt) || fs::equivalent(log, file, e2))
            return fmt::format("kestrel: {} \"{}\" is the store's file \"{}\"; writing there would overwrite it",
                               option, log, file);
    }
    return {};
}

std::string assetsDirOf(const AppOptions& o) {
    const AssetsLookup a = findAssetsDir(o.assetsDir, KESTREL_ASSETS_DIR, KESTREL_BUILD_BIN_DIR, executableDir());
    if (a.dir.empty()) throw RunError{fmt::format("No content folder \"{}\"", a.tried)};
    Log::info(fmt::format("Content from \"{}\" ({})", a.dir, a.source));
    return a.dir;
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
    registerAllComponents();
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

// Every scene file is checked against the templates (see play). Content this program
// has already passed is not checked again: the last passing run's key (the program's
// version, path, size and time, and the content's digest) is kept in
// $XDG_CACHE_HOME/kestrel/checked-content, and only the same key counts.
struct ContentCheck {
    std::string key, cache;
    bool passedBefore = false;
};

ContentCheck contentCheck(const ContentLoader& loader) {
    ContentCheck c;
    if (programKey().empty()) return c;
    c.key = fmt::format("{} {}", programKey(), loader.contentDigest());
    c.cache = programCacheFile("checked-content");
    std::string kept, error;
    c.passedBefore = !c.cache.empty() && readWholeFile(c.cache, kept, error) && kept == c.key;
    return c;
}

std::vector<std::string> checkScenes(ContentLoader& loader, Scene& scene, const ContentCheck& check) {
    if (check.passedBefore) return {};
    auto errors = loader.validateScenes(scene);
    if (errors.empty() && !check.cache.empty()) writeWholeFile(check.cache, check.key);
    return errors;
}

ads::SimulatedAdConfig adConfig(const Settings& settings, const AppOptions& o) {
    ads::SimulatedAdConfig c;
    c.fill_rate = settings.simulated.fill_rate;
    c.load_latency_s = settings.simulated.load_latency_s;
    c.failure_rate = settings.simulated.failure_rate;
    c.show_duration_s = settings.simulated.show_duration_s;
    c.close_early = settings.simulated.close_early;
    c.headless = o.headless;
    if (o.seed) c.seed = *o.seed;
    return c;
}

// `replay`: the events of --replay FILE (its header is already in `o`), else null.
int play(const AppOptions& o, const std::vector<ScriptEvent>* replay) {
    const std::string assets = assetsDirOf(o);
    loadSettings(o, assets);
    const Settings& settings = Settings::current();
    AppServices::setReachabilityOverride(settings.network == NetworkMode::Reachable     ? "reachable"
                                         : settings.network == NetworkMode::Unreachable ? "unreachable"
                                                                                        : "auto");
    Screen::setSize(o.width, o.height);

    std::string error;
    const std::string storePath = o.storePath.empty() ? PrefStore::defaultPath() : o.storePath;
    auto store = PrefStore::open(storePath, error);
    if (!store) throw RunError{error};
    // The player's key and button bindings and music and effects volumes; the menu's music
    // button still mutes everything for the run over the volumes. This runs before the
    // components are registered, so the front end's seam is bound to the engine here first.
    installFrontendEngineAdapter();
    applyStoredControlSettings();

    // Subsystems in frame order: window and renderer (the application adds them),
    // physics, then input, UI, audio, GUI and services, the advertising service,
    // the input script, and last the store, which commits what the frame wrote.
    Application app(o);
    Engine& engine = app.engine();
    SignalQuit signalQuit;
    engine.addSubsystem(&signalQuit);
    PhysicsWorld physics(engine);
    PlatformLayer platform(engine, o.headless, /*pollEvents=*/app.window() == nullptr);
    // The player's own controller mappings, beside SDL's database.
    if (const std::string pads = userFile("XDG_CONFIG_HOME", ".config", "gamecontrollerdb.txt");
        !o.headless && !pads.empty() && std::filesystem::exists(pads))
        Input::addControllerMappings(pads);
    ads::SimulatedAdService adService(adConfig(settings, o));
    // Its own pause: a focus change while the advertisement shows must not bring the game's sound back.
    adService.onFullScreen = [](bool on) { Audio::setOverlayPaused(on); };
    adService.networkReachable = [] { return AppServices::internetReachability() != NetworkReachability::NotReachable; };
    engine.addSubsystem(&adService);
    if (Window* w = app.window()) {
        w->addEventListener([](const SDL_Event& e) {
            Input::handleEvent(e);
            Audio::handleEvent(e);
        });
        w->addFocusListener([&adService](bool focused) {
            adService.notifyAppState(focused ? ads::AppState::Foreground : ads::AppState::Background);
        });
        w->addMinimiseListener([&adService](bool minimised) {
            adService.notifyAppState(minimised ? ads::AppState::Background : ads::AppState::Foreground);
        });
    }

    registerAllComponents();  // waits for the generated assets
    ContentLoader loader(assets);
    // Content this program passed before is built without its scratch build first.
    const ContentCheck check = contentCheck(loader);
    loader.setContentKnownGood(check.passedBefore);
    for (const auto& e : loader.loadTemplates(engine.scene())) throw RunError{e};
    // The jets' own bullets and missiles, which the shop counts before the first flight.
    for (const auto& name : loader.templateNames())
        if (const SceneObject* t = engine.scene().findTemplate(name)) weapons::learnStartingStock(*t);
    // Every scene is checked once the first frame is up (the first scene is checked
    // as it loads), so a broken file still stops the start before any level. Until
    // then the store writes nothing: what a broken scene made (a level map reading a
    // bad unlock, a first frame's grants) never reaches the player's file.
    store->holdCommits(true);
    app.afterFirstFrame([&loader, &engine, &store, &check] {
        const auto errors = checkScenes(loader, engine.scene(), check);
        for (const auto& e : errors) Log::error(e);
        if (!errors.empty()) {
            store->discardPending();
            return false;
        }
        store->holdCommits(false);
        return true;
    });
    loader.registerScenes(engine.scenes());
    // The renderer's look-at scenes ("Demo", "DemoSnow", "DemoDesert"), built in code.
    registerDemoScenes(engine.scenes());
    if (!engine.scenes().has(o.scene))
        throw RunError{fmt::format("No scene \"{}\" in \"{}/scenes\"", o.scene, assets)};

    std::unique_ptr<InputLayerScriptSink> sink;
    std::unique_ptr<InputScriptPlayer> player;
    if (!o.inputScript.empty() || replay) {
        ScriptParseResult script;
        if (replay) script.events = *replay;
        else script = loadInputScript(o.inputScript);
        if (!script.ok()) throw RunError{script.error};
        const std::string& file = replay ? o.replayPath : o.inputScript;
        if (std::string bad = SceneScriptSink::check(script.events, file); !bad.empty()) throw RunError{bad};
        sink = std::make_unique<InputLayerScriptSink>();
        player = std::make_unique<InputScriptPlayer>(std::move(script.events), *sink);
        engine.addSubsystem(player.get());
    }
    Input::setDeviceEventsIgnored(replay != nullptr);
    std::unique_ptr<InputRecorder> recorder;
    if (!o.recordPath.empty()) {
        recorder = std::make_unique<InputRecorder>(o.recordPath, o);
        if (!recorder->error().empty()) throw RunError{recorder->error()};
        recorder->attach(player.get());
        engine.addSubsystem(recorder.get());
    }
    // --autoplay: the bot plays after the input layer has read the frame's events.
    std::unique_ptr<Autoplay> autoplay;
    if (o.debugTouch) TouchCounter::shown = true;
    if (o.autoplay || o.autoplayOnce) {
        autoplay = std::make_unique<Autoplay>();
        autoplay->clickNext = autoplay->clickReplay = !o.autoplayOnce;
        if (o.autoplayOnce) autoplay->quitAfterResult = 2;
        engine.addSubsystem(autoplay.get());
    }
    engine.addSubsystem(store.get());
    MemoryTrim trim;
    engine.addSubsystem(&trim);

    if (!engine.scenes().loadNow(engine.scene(), o.scene))
        throw RunError{fmt::format("Scene \"{}\" did not load", o.scene)};
    Log::info("Kestrel started");
    int status = app.run();
    Log::info("Kestrel stopped");
    engine.removeSubsystem(&trim);
    engine.removeSubsystem(store.get());
    if (recorder) {
        engine.removeSubsystem(recorder.get());
        if (!recorder->finish()) status = 1;
    }
    if (autoplay) engine.removeSubsystem(autoplay.get());
    if (player) engine.removeSubsystem(player.get());
    engine.removeSubsystem(&adService);
    engine.removeSubsystem(&signalQuit);
    if (!store->save()) throw RunError{fmt::format("Cannot write the store \"{}\"", storePath)};
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    ParsedOptions parsed = parseOptions(argc, argv);
    if (!parsed.ok()) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 2;
    }
    AppOptions o = parsed.options;
    if (o.help) {
        std::fputs(optionsHelp().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("%s\n", versionText().c_str());
        return 0;
    }
    if (!o.storeCommand.empty()) return runStoreCommand(o.storeCommand, o.storePath, std::cout, std::cerr);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    Log::setDebug(o.logDebug);
    const std::string storePath = o.storePath.empty() ? PrefStore::defaultPath() : o.storePath;
    if (!o.recordPath.empty()) {
        if (std::string clash = logClash(o.recordPath, storePath, "--record"); !clash.empty()) {
            std::fprintf(stderr, "%s\n", clash.c_str());
            return 2;
        }
    }
    if (!o.logPath.empty()) {
        if (std::string clash = logClash(o.logPath, storePath); !clash.empty()) {
            std::fprintf(stderr, "%s\n", clash.c_str());
            return 2;
        }
        if (!Log::openFile(o.logPath)) return 1;
    } else if (!o.validate) {
        openDefaultLog();
    }
    // A replay takes its seed, steps, scene and input from the recording.
    std::optional<Recording> replay;
    if (!o.replayPath.empty()) {
        RecordingLoad r = loadRecording(o.replayPath);
        if (!r.ok()) {
            Log::error(r.error);
            return 1;
        }
        applyRecording(r.recording, o);
        Log::info(fmt::format("Replaying \"{}\": {} events over {} frames", o.replayPath, r.recording.events.size(), o.frames));
        replay = std::move(r.recording);
    }
    if (o.seed) Random::seed(*o.seed);
    // The models, pictures and sounds are made on worker threads while the window
    // and its GL context open (the two longest steps before the first frame).
    // A headless run draws and plays nothing: its pictures and sounds are made only if
    // something reads them.
    paintTexturesOnUse(o.headless);
    makeSoundsOnUse(o.headless);
    // The terrain's height fields, the longest thing made on the way to the first frame
    // after the content's parse, are kept for the next run of this program.
    keepTerrainHeights(true);
    startMeshGeneration();
    startTextureGeneration();
    startSoundGeneration();
    try {
        return o.validate ? validate(o) : play(o, replay ? &replay->events : nullptr);
    } catch (const RunError& e) {
        Log::error(e.message);
        return 1;
    }
}
