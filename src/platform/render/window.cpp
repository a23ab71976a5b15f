#include "platform/render/window.h"

#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/render/gl.h"
#include "platform/render/texture.h"

#include <fmt/format.h>

#include <algorithm>

namespace kestrel {

namespace {
Window* g_window = nullptr;

bool startVideo(const char* driver) {
    // An earlier headless window's override must not keep a later one offscreen.
    if (driver) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    else SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    Log::error(fmt::format("Video driver \"{}\" could not start: {}", driver ? driver : "default", SDL_GetError()));
    return false;
}
}  // namespace

Window::Window(const WindowOptions& o) : headless_(o.headless), fullscreen_(o.fullscreen), previous_(g_window) {
    g_window = this;
    drawableW_ = std::max(1, o.width);
    drawableH_ = std::max(1, o.height);
    Screen::setSize(drawableW_, drawableH_);

    bool video = startVideo(headless_ ? "offscreen" : nullptr);
    if (!video && !headless_) {
        // No display: carry on offscreen so the game still runs (and can screenshot).
        headless_ = true;
        video = startVideo("offscreen");
    }
    if (!video) return;
    sdlStarted_ = true;

    // OpenGL 3.3 core, or GL ES 3.0 (WebGL 2 in the browser).
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl::kEs ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gl::kEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // No stencil: nothing draws with it, and a depth buffer without stencil bits is
    // cheaper to test and write for a software rasteriser (llvmpipe: ~3% of a frame).
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (fullscreen_ && !headless_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (!o.gl) {
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, drawableW_,
                                   drawableH_, flags & ~SDL_WINDOW_OPENGL);
        Texture::setGlAvailable(false);
        refreshSize();
        Log::info(fmt::format("Window {}x{} ({}), no GL", drawableW_, drawableH_, headless_ ? "offscreen" : "display"));
        return;
    }
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, drawableW_, drawableH_,
                               flags);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        Log::error(fmt::format("No OpenGL 3.3 context: {}; running without drawing", SDL_GetError()));
        if (window_) SDL_DestroyWindow(window_);
        // A plain window still delivers events and its size.
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, drawableW_,
                                   drawableH_, flags & ~SDL_WINDOW_OPENGL);
        Texture::setGlAvailable(false);
        refreshSize();
        return;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // Adaptive vsync where the driver has it: a late frame is shown at once
    // instead of waiting a whole refresh, so 17 ms frames give ~58 fps, not 30.
    // Some drivers (Xvfb's) accept an interval and then swap at once: believe only
    // what the context reports, so the loop paces itself when nothing waits.
    if (!headless_ && o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (headless_ || !o.vsync) SDL_GL_SetSwapInterval(0);
    vsync_ = SDL_GL_GetSwapInterval() != 0;
    if (const GLubyte* r = glGetString(GL_RENDERER)) glRenderer_ = reinterpret_cast<const char*>(r);
    gl::contextCreated();
    Texture::setGlAvailable(true);
    refreshSize();
    Log::info(fmt::format("Window {}x{} ({}), GL: {}, swap interval {}", drawableW_, drawableH_,
                          headless_ ? "offscreen" : "display", glRenderer_, SDL_GL_GetSwapInterval()));
}

Window::~Window() {
    if (context_) {
        Texture::setGlAvailable(false);
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (g_window == this) g_window = previous_;
}

Window* Window::current() { return g_window; }

int Window::addEventListener(EventListener l) {
    listeners_.push_back({nextId_, std::move(l), nullptr, nullptr});
    return nextId_++;
}
int Window::addFocusListener(FocusListener l) {
    listeners_.push_back({nextId_, nullptr, std::move(l), nullptr});
    return nextId_++;
}
int Window::addMinimiseListener(MinimiseListener l) {
    listeners_.push_back({nextId_, nullptr, nullptr, std::move(l)});
    return nextId_++;
}
void Window::removeListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; }),
                     listeners_.end());
}

void Window::setFullscreen(bool on) {
    if (!window_ || headless_) return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
    else Log::error(fmt::format("Fullscreen could not be {}: {}", on ? "entered" : "left", SDL_GetError()));
    refreshSize();
}

void Window::refreshSize() {
    if (!window_) return;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (context_) SDL_GL_GetDrawableSize(window_, &pw, &ph);
    else pw = w, ph = h;
    // A minimised window reports 0: keep the last real size so layouts do not collapse.
    if (pw > 0 && ph > 0) {
        drawableW_ = pw;
        drawableH_ = ph;
    }
    Screen::setSize(drawableW_, drawableH_);
    if (w > 0) Screen::setDpiScale(static_cast<float>(drawableW_) / static_cast<float>(w));
}

void Window::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            closeRequested_ = true;
            if (Engine* en = Engine::currentOrNull()) en->requestQuit();
            break;
        case SDL_WINDOWEVENT: {
            bool focusChange = false, minimiseChange = false;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focusChange = !focused_;
                    focused_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focusChange = focused_;
                    focused_ = false;
                    break;
                case SDL_WINDOWEVENT_HIDDEN:
                    // A hidden window (a browser tab in the background) is out of
                    // play as a minimised one is, and has lost the player's focus.
                    focusChange = focused_;
                    focused_ = false;
                    [[fallthrough]];
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimiseChange = !minimised_;
                    minimised_ = true;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimiseChange = minimised_;
                    minimised_ = false;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    refreshSize();
                    break;
                default:
                    break;
            }
            // Copy: a listener may add or remove listeners.
            auto ls = listeners_;
            if (focusChange)
                for (auto& l : ls)
                    if (l.focus) l.focus(focused_);
            if (minimiseChange)
                for (auto& l : ls)
                    if (l.minimise) l.minimise(minimised_);
            break;
        }
        case SDL_KEYDOWN:
            if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                                  (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
                toggleFullscreen();
            break;
        default:
            break;
    }
}

void Window::beginFrame() {
    if (sdlStarted_) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            handle(e);
            auto ls = listeners_;
            for (auto& l : ls)
                if (l.event) l.event(e);
        }
    }
    refreshSize();
}

void Window::swap() {
    if (window_ && context_) SDL_GL_SwapWindow(window_);
}

}  // namespace kestrel
