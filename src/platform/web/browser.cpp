// The browser's side of the platform seam: the frame loop on the page's animation
// frames, links in a new tab, the store's folder saved to IndexedDB, and the tilt the
// page reads from the device's orientation sensor. The page's half is
// web/library_kestrel.js (the functions declared below) and web/site/index.html.
#include "platform/core/platform.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

#include <emscripten.h>
#include <emscripten/stack.h>
#include <fmt/format.h>

#include <string>
#include <utility>

extern "C" {
void kestrel_web_open_link(const char* url);
void kestrel_web_store_committed();
void kestrel_web_run_frames(int (*frame)(), int stackPointer);
}

namespace kestrel::platform {

namespace {
std::function<bool()>& loopFrame() {
    static std::function<bool()> f;
    return f;
}

int animationFrame() {
    auto& f = loopFrame();
    if (f && f()) return 1;
    f = nullptr;
    Log::info("Frame loop ended");
    return 0;
}
}  // namespace

void runFrameLoop(std::function<bool()> frame) {
    loopFrame() = std::move(frame);
    // The caller's frames (main's, the application's) must outlive this call, which
    // does not return: control goes back to the page, whose animation frames then call
    // animationFrame. Unwinding to the page frees those frames in the runtime's eyes
    // (each call made under a C++ exception handler restores the stack pointer it began
    // with), so the page moves the stack pointer back below them before the first
    // frame, for every later call into the game.
    kestrel_web_run_frames(animationFrame, static_cast<int>(emscripten_stack_get_current()) - 64);
    emscripten_exit_with_live_runtime();
}

bool openLinkNatively(std::string_view url) {
    kestrel_web_open_link(std::string(url).c_str());
    return true;
}

void storeCommitted() { kestrel_web_store_committed(); }

std::optional<bool> networkOnline() { return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0; }

}  // namespace kestrel::platform

// Called by the page for each orientation reading: gravity in the screen's axes (x to
// the right of the landscape screen, y up it, z out of it), in g.
extern "C" EMSCRIPTEN_KEEPALIVE void kestrel_web_tilt(float x, float y, float z) {
    static bool first = true;
    if (first) {
        kestrel::Log::info(fmt::format("Tilt sensor: first reading ({:.2f}, {:.2f}, {:.2f})", x, y, z));
        first = false;
    }
    const kestrel::Vec3 g(x, y, z);
    kestrel::Input::setAcceleration(g);
    kestrel::Input::setGravity(g);
}

// For the page's automation (the browser test, a phone's remote debugger): where the
// game is, as one line of JSON: {"scene", "time" (unscaled s), "frames", and the game's
// own members (platform::statusFields(): the stored coins, diamonds, bullets, level and
// unlocked level, and the player's jet)}.
// Read by kestrel.status() on the page; the game never calls it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kestrel_web_status() {
    static std::string text;
    kestrel::Engine* e = kestrel::Engine::currentOrNull();
    const std::string scene = e ? e->scenes().activeScene() : std::string();
    const auto& fields = kestrel::platform::statusFields();
    const std::string game = fields ? fields() : std::string();
    text = fmt::format(R"({{"scene":"{}","time":{:.3f},"frames":{}{}{}}})", scene, kestrel::Time::unscaledTime(),
                       kestrel::Time::frameCount(), game.empty() ? "" : ",", game);
    return text.c_str();
}
