#pragma once
// The engine: one scene, the routine scheduler, the scene manager and the
// subsystems (physics, rendering, audio, input, store) that plug into the frame.
//
// The frame, in order (Engine::frame):
//   1. subsystems' beginFrame (input is polled or read from the script)
//   2. start hooks of components that went live since the last frame
//   3. physics steps: while the accumulated scaled time holds h = 0.02 s (at most
//      Time::kMaxStepsPerFrame): every fixedUpdate hook, then each subsystem's
//      fixedStep (the physics world steps and hands out contact events)
//   4. every update hook, then the timed routines, then every late hook
//   5. subsystems' render (cameras by depth, the retained UI), then the GUI pass:
//      beginGui, every onGui hook (when the GUI is seen), endGui
//   6. end of frame: marked objects are freed, a requested scene is loaded, then
//      subsystems' endFrame (store flush, buffer swap)

#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrel {

class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void beginFrame() {}
    virtual void fixedStep(float /*h*/) {}
    virtual void render() {}
    virtual void beginGui() {}
    virtual void endGui() {}
    virtual void endFrame() {}
    // False when nobody will see this frame's GUI (the renderer, headless with no
    // picture due): the components' onGui hooks, which only draw, are skipped; the
    // subsystems' beginGui and endGui still run.
    virtual bool guiSeen() const { return true; }
    // Before the objects of the old scene are destroyed, and after the new one is built.
    virtual void sceneUnloading() {}
    virtual void sceneLoaded() {}
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine made last and not yet destroyed.
    static Engine& current();
    static Engine* currentOrNull();

    Scene& scene() { return scene_; }
    RoutineScheduler& routines() { return routines_; }
    SceneManager& scenes() { return scenes_; }

    // Subsystems are called in the order added; the engine does not own them.
    void addSubsystem(Subsystem* s);
    void removeSubsystem(Subsystem* s);

    // One whole frame of `dtSeconds` real time.
    void frame(double dtSeconds);
    void frameMicros(int64_t dtMicros);

    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

private:
    Scene scene_;
    RoutineScheduler routines_;
    SceneManager scenes_;
    std::vector<Subsystem*> subsystems_;
    Engine* previous_ = nullptr;
    bool quit_ = false;
    bool inFrame_ = false;
};

}  // namespace kestrel
