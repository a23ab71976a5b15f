#pragma once
// The application: the engine, the window (or an offscreen one), the renderer,
// and the frame loop.
//
//   Application app(options);              // window or offscreen, renderer, ImGui
//   registerAllComponents(); app.engine().scenes().add(...);
//   app.engine().addSubsystem(&input);     // after the window: it polls first
//   return app.run();                      // loads options.scene unless one is loaded
//
// Pacing: with a window the buffer swap waits for the display (vsync) and frames
// last as long as they take; without vsync (or minimised, or headless) frames are
// held to options.maxFps per second of wall time (60 by default; 0: no cap and no
// vsync, to measure what the machine draws). Under Xvfb there is no vsync: the
// cap is what holds the loop there. With fixedDt > 0 every frame lasts exactly
// fixedDt of game time and the loop runs as fast as it can, so a seeded run
// repeats frame for frame. The loop ends at --frames, at --seconds of unscaled
// game time, or on quit (the window closed, Engine::requestQuit).
//
// --screenshot PATH --at S: the frame during which unscaled time reaches S is
// written as a PNG (the back buffer, read before the swap). A headless run with
// no other stop condition ends after writing it.

#include "platform/app/options.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrel {

class Engine;
class Window;
class Renderer;

class Application {
public:
    explicit Application(const AppOptions& options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    Engine& engine() { return *engine_; }
    // Null when SDL's video could not start at all.
    Window* window() { return window_.get(); }
    Renderer& renderer() { return *renderer_; }
    const AppOptions& options() const { return options_; }

    // Runs frames until a stop condition; 0 on a normal end, 1 when the first
    // scene could not be loaded or a requested screenshot was not written.
    int run();
    int64_t framesRun() const { return frames_; }
    // Runs once, right after the first frame is on screen: start-up work that the
    // first picture need not wait for (checking the content the first scene does not
    // use). Returning false ends the run with status 1.
    void afterFirstFrame(std::function<bool()> f) { afterFirstFrame_ = std::move(f); }

private:
    AppOptions options_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    int64_t frames_ = 0;
    std::function<bool()> afterFirstFrame_;
};

}  // namespace kestrel
