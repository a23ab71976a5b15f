#pragma once
// The SDL window and its OpenGL 3.3 core context.
//
// Window is the first subsystem of the frame: its beginFrame polls SDL's events
// once, handles the window's own (resize, F11 / Alt+Enter fullscreen, close,
// focus, minimise), sets Screen's size to the drawable size in pixels, and hands
// every event to the listeners (the input layer registers one). The renderer
// swaps the buffers at the end of the frame.
//
// Headless runs use SDL's "offscreen" video driver, which still gives a GL
// context with no display; when no context can be made at all the window runs
// with hasGl() false, still polling events and keeping Screen's size, and the
// renderer skips drawing.

#include "platform/core/engine.h"

#include <SDL2/SDL.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrel {

struct WindowOptions {
    std::string title = "Kestrel";
    int width = 1280, height = 720;  // window size in screen points
    bool headless = false;           // offscreen driver, no display
    bool fullscreen = false;
    bool vsync = true;
    bool resizable = true;
    // False: no GL context at all (a headless run that takes no screenshot draws
    // nothing, and Mesa's software GL costs it some 45 MB and 100 ms to load).
    bool gl = true;
};

class Window : public Subsystem {
public:
    using EventListener = std::function<void(const SDL_Event&)>;
    using FocusListener = std::function<void(bool focused)>;
    using MinimiseListener = std::function<void(bool minimised)>;

    explicit Window(const WindowOptions& options = {});
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window made last and still open; null when none.
    static Window* current();

    // False when SDL's video could not start at all; the game then runs blind.
    bool open() const { return window_ != nullptr; }
    bool hasGl() const { return context_ != nullptr; }
    bool headless() const { return headless_; }
    // True when swapping waits for the display's refresh.
    bool vsyncActive() const { return vsync_; }
    const std::string& glRenderer() const { return glRenderer_; }

    int drawableWidth() const { return drawableW_; }
    int drawableHeight() const { return drawableH_; }
    bool focused() const { return focused_; }
    bool minimised() const { return minimised_; }
    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool on);
    void toggleFullscreen() { setFullscreen(!fullscreen_); }
    // The user closed the window (or the system asked to quit).
    bool closeRequested() const { return closeRequested_; }

    int addEventListener(EventListener listener);
    int addFocusListener(FocusListener listener);
    int addMinimiseListener(MinimiseListener listener);
    void removeListener(int id);

    void beginFrame() override;
    void swap();

private:
    void handle(const SDL_Event& e);
    void refreshSize();

    struct Listener {
        int id;
        EventListener event;
        FocusListener focus;
        MinimiseListener minimise;
    };

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::vector<Listener> listeners_;
    int nextId_ = 1;
    std::string glRenderer_;
    bool headless_ = false;
    bool vsync_ = false;
    bool fullscreen_ = false;
    bool focused_ = true;
    bool minimised_ = false;
    bool closeRequested_ = false;
    bool sdlStarted_ = false;
    int drawableW_ = 0, drawableH_ = 0;
    Window* previous_ = nullptr;
};

}  // namespace kestrel
