#pragma once
// What differs between the platforms the game is built for, in one place: the game
// asks these, and never tests a platform macro itself.
//
//   desktop (Linux)  worker threads; quitting ends the process; focus loss does not pause
//   phone builds     as the desktop, but focus loss pauses (KESTREL_PHONE_BUILD, Android)
//   browser          one thread (background work runs on the frame loop); quitting goes
//                    back to the main menu (a page cannot close itself); a hidden tab pauses
//
// The browser's own services (links in a new tab, saving the store to IndexedDB, the
// frame loop driven by requestAnimationFrame) are behind the functions below; their
// browser side is in platform/web/.

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kestrel::platform {

#if defined(__EMSCRIPTEN__)
inline constexpr bool kBrowser = true;
#else
inline constexpr bool kBrowser = false;
#endif

#if defined(__ANDROID__) || defined(KESTREL_PHONE_BUILD) || defined(__EMSCRIPTEN__)
// A phone loses focus to calls and notifications mid-flight, a browser tab to another
// tab; a desktop player alt-tabs on purpose.
inline constexpr bool kPauseOnFocusLoss = true;
#else
inline constexpr bool kPauseOnFocusLoss = false;
#endif

// Whether background work gets threads of its own. Without them (the browser build is
// single-threaded, so the page needs no cross-origin isolation) it runs on the frame
// loop: when its result is first asked for, or (timers) as the frame clock passes it.
inline constexpr bool kWorkerThreads = !kBrowser;

// Where a quit request leads: the browser cannot close its tab, so it returns to this
// scene instead; empty where quitting ends the process.
inline constexpr std::string_view kQuitScene = kBrowser ? std::string_view("MainMenu") : std::string_view();

// Starts `work` in the background and returns its future: on a worker thread where
// there are threads, else deferred to the first get() or wait() on the caller's thread.
template <class F>
auto startWork(F&& work) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    return std::async(kWorkerThreads ? std::launch::async : std::launch::deferred, std::forward<F>(work));
}

// Runs `frame` until it returns false: a plain loop on the desktop; in the browser the
// page's animation frames call it (and this returns at once, the loop never ending).
void runFrameLoop(std::function<bool()> frame);

// Opens an http(s) link: the browser opens a new tab; false where the platform has no
// such service of its own (the caller then starts the system's opener).
bool openLinkNatively(std::string_view url);

// Whether the platform itself says the network is up (the browser's navigator.onLine);
// nullopt where the caller asks the OS's route table instead.
std::optional<bool> networkOnline();

// The store committed a change: the browser copies its folder to IndexedDB soon
// after (and the page does so again when it is hidden or closed).
void storeCommitted();

// The game's part of the status line the browser's page reads for its automation
// (kestrel.status()): JSON members without the braces, `"coins":12,"level":3`. The
// game fills it in at registration; empty, the line has the engine's part only (the
// scene and the clock).
inline std::function<std::string()>& statusFields() {
    static std::function<std::string()> fields;
    return fields;
}

}  // namespace kestrel::platform
