#include "platform/core/engine.h"

#include "platform/core/log.h"
#include "platform/core/time.h"

#include <algorithm>
#include <cassert>

namespace kestrel {

namespace {
Engine* g_current = nullptr;
}

Engine::Engine() : previous_(g_current) {
    g_current = this;
    Time::reset();
    Log::setClock([] { return Time::time(); });
    scenes_.onUnloading = [this] {
        for (Subsystem* s : subsystems_) s->sceneUnloading();
    };
    scenes_.onLoaded = [this] {
        for (Subsystem* s : subsystems_) s->sceneLoaded();
    };
}

Engine::~Engine() {
    // Objects first: their components stop their routines as they go.
    scene_.clear();
    routines_.clear();
    g_current = previous_;
    if (!g_current) Log::setClock(nullptr);
}

Engine& Engine::current() {
    assert(g_current && "no engine");
    return *g_current;
}

Engine* Engine::currentOrNull() { return g_current; }

void Engine::addSubsystem(Subsystem* s) {
    if (std::find(subsystems_.begin(), subsystems_.end(), s) == subsystems_.end()) subsystems_.push_back(s);
}

void Engine::removeSubsystem(Subsystem* s) {
    subsystems_.erase(std::remove(subsystems_.begin(), subsystems_.end(), s), subsystems_.end());
}

// A frame that took some time counts at least a microsecond: rounded to none, a run
// of very short frames would never reach its end time.
void Engine::frame(double dtSeconds) {
    const int64_t micros = Time::toMicros(dtSeconds);
    frameMicros(dtSeconds > 0 && micros < 1 ? 1 : micros);
}

void Engine::frameMicros(int64_t dtMicros) {
    assert(!inFrame_ && "frame() called from inside a frame");
    inFrame_ = true;
    // The frame's log lines reach the console and the file together when it ends
    // (errors at once), also when a frame is left by an exception.
    struct LogBatch {
        LogBatch() { Log::beginBatch(); }
        ~LogBatch() { Log::endBatch(); }
    } logBatch;
    const int steps = Time::beginFrame(dtMicros);
    for (Subsystem* s : subsystems_) s->beginFrame();

    scene_.runPendingStarts();

    for (int i = 0; i < steps; ++i) {
        Time::setInFixedStep(true);
        scene_.dispatch(DispatchHook::FixedUpdate);
        for (Subsystem* s : subsystems_) s->fixedStep(Time::fixedDeltaTime());
        Time::setInFixedStep(false);
    }

    scene_.dispatch(DispatchHook::Update);
    routines_.step();
    scene_.dispatch(DispatchHook::LateUpdate);

    for (Subsystem* s : subsystems_) s->render();
    bool guiSeen = true;
    for (Subsystem* s : subsystems_) {
        s->beginGui();
        guiSeen = guiSeen && s->guiSeen();
    }
    if (guiSeen) scene_.dispatch(DispatchHook::Gui);
    for (Subsystem* s : subsystems_) s->endGui();

    scene_.endOfFrame();
    scenes_.applyPending(scene_);
    for (Subsystem* s : subsystems_) s->endFrame();
    inFrame_ = false;
}

}  // namespace kestrel
