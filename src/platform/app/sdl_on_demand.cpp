// SDL, loaded the first time the game calls it. Debian's SDL brings some forty
// libraries with it (X11, Wayland, PulseAudio, ALSA, the sound file codecs, D-Bus,
// systemd...), and loading them is a few milliseconds of every start; a headless run
// calls SDL for nothing at all. The program is linked against these definitions rather
// than the library (the link drops a library nothing needs), and each finds SDL's own
// function once, by name.
//
// Every SDL function src/ calls is here: one called anywhere else links the library at
// start again (the e2e_headless_loads_no_sdl test fails then).
//
// SDL joins the process's global scope, and each function is looked up past this
// program's own definition first (RTLD_NEXT), as the dynamic linker would have bound a
// call to the library: a preloaded library that wraps an SDL function (the frame probe in
// bench/ wraps the buffer swap) is found before SDL, as it was when the program linked
// SDL itself. A plain global lookup would find these very definitions and call itself.

#include <SDL.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

void* library() {
    static void* const handle = [] {
        void* h = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
        if (!h) {
            std::fprintf(stderr, "kestrel: cannot load SDL: %s\n", dlerror());
            std::abort();
        }
        return h;
    }();
    return handle;
}

template <class Fn>
Fn find(const char* name) {
    void* const sdl = library();
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) f = dlsym(sdl, name);
    if (!f) {
        std::fprintf(stderr, "kestrel: SDL has no %s: %s\n", name, dlerror());
        std::abort();
    }
    return reinterpret_cast<Fn>(f);
}

}  // namespace

#define KESTREL_SDL(ret, name, params, args)                              \
    extern "C" ret SDLCALL name params {                                  \
        static const auto f = find<ret(SDLCALL*) params>(#name);           \
        return f args;                                                    \
    }

KESTREL_SDL(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
KESTREL_SDL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
            (title, x, y, w, h, flags))
KESTREL_SDL(void, SDL_DestroyWindow, (SDL_Window * window), (window))
KESTREL_SDL(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window))
KESTREL_SDL(void, SDL_GL_DeleteContext, (SDL_GLContext context), (context))
KESTREL_SDL(void, SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h))
KESTREL_SDL(int, SDL_GL_GetSwapInterval, (void), ())
KESTREL_SDL(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context))
KESTREL_SDL(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))
KESTREL_SDL(int, SDL_GL_SetSwapInterval, (int interval), (interval))
KESTREL_SDL(void, SDL_GL_SwapWindow, (SDL_Window * window), (window))
KESTREL_SDL(int, SDL_GameControllerAddMappingsFromRW, (SDL_RWops * rw, int freerw), (rw, freerw))
KESTREL_SDL(void, SDL_GameControllerClose, (SDL_GameController * c), (c))
KESTREL_SDL(SDL_GameControllerButton, SDL_GameControllerGetButtonFromString, (const char* str), (str))
KESTREL_SDL(SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController * c), (c))
KESTREL_SDL(const char*, SDL_GameControllerGetStringForButton, (SDL_GameControllerButton button), (button))
KESTREL_SDL(const char*, SDL_GameControllerName, (SDL_GameController * c), (c))
KESTREL_SDL(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index))
KESTREL_SDL(int, SDL_GameControllerRumble, (SDL_GameController * c, Uint16 low, Uint16 high, Uint32 ms), (c, low, high, ms))
KESTREL_SDL(const char*, SDL_GetError, (void), ())
KESTREL_SDL(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
KESTREL_SDL(int, SDL_InitSubSystem, (Uint32 flags), (flags))
KESTREL_SDL(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick * joystick), (joystick))
KESTREL_SDL(int, SDL_NumSensors, (void), ())
KESTREL_SDL(SDL_AudioDeviceID, SDL_OpenAudioDevice,
            (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained, int changes),
            (device, iscapture, desired, obtained, changes))
KESTREL_SDL(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
KESTREL_SDL(int, SDL_PollEvent, (SDL_Event * event), (event))
KESTREL_SDL(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
KESTREL_SDL(SDL_RWops*, SDL_RWFromFile, (const char* file, const char* mode), (file, mode))
KESTREL_SDL(SDL_bool, SDL_ResetHint, (const char* name), (name))
KESTREL_SDL(void, SDL_SensorClose, (SDL_Sensor * sensor), (sensor))
KESTREL_SDL(SDL_Sensor*, SDL_SensorFromInstanceID, (SDL_SensorID id), (id))
KESTREL_SDL(SDL_SensorType, SDL_SensorGetDeviceType, (int device_index), (device_index))
KESTREL_SDL(SDL_SensorType, SDL_SensorGetType, (SDL_Sensor * sensor), (sensor))
KESTREL_SDL(SDL_Sensor*, SDL_SensorOpen, (int device_index), (device_index))
KESTREL_SDL(SDL_bool, SDL_SetHintWithPriority, (const char* name, const char* value, SDL_HintPriority priority),
            (name, value, priority))
KESTREL_SDL(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))
