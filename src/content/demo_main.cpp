// kestrel_demo: opens the "Demo" scene in the window (or offscreen with
// --headless), for looking at the renderer and taking screenshots.
//
//   kestrel_demo [--headless] [--scene Demo|DemoSnow|DemoDesert] [--frames N]
//                [--seconds S] [--fixed-dt S] [--screenshot PATH --at S]
//                [--width W --height H]

#include "content/demo_scene.h"
#include "content/registration.h"
#include "platform/app/application.h"
#include "platform/core/core.h"
#include "platform/render/renderer.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace kestrel;

namespace {

// Accepts text only when strtod consumed at least one character and stopped at the terminator:
// "2.5" passes, while "" and "2.5x" fail. out is written even on failure, so use it only after a
// true result.
bool number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

}  // namespace

// Arguments are parsed in full before the Application exists, so a bad one ends with status 2
// before any engine setup.
int main(int argc, char** argv) {
    AppOptions o;
    o.scene = "Demo";
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool hasValue = i + 1 < argc;
        double v = 0;
        auto num = [&](double& out) {
            // i still names the option here, so the message can print it; only after a good value
            // does i step past it, which keeps the loop from reading the value as an option.
            if (!hasValue || !number(argv[i + 1], out)) {
                std::fprintf(stderr, "kestrel_demo: %s needs a number\n", argv[i]);
                std::exit(2);
            }
            ++i;
        };
        // Whole-number options pass through v and are cut towards zero, so --width 640.9 gives
        // 640.
        if (a == "--headless") o.headless = true;
        else if (a == "--frames") { num(v); o.frames = static_cast<int64_t>(v); }
        else if (a == "--seconds") num(o.seconds);
        else if (a == "--fixed-dt") num(o.fixedDt);
        else if (a == "--at") num(o.screenshotAt);
        else if (a == "--width") { num(v); o.width = static_cast<int>(v); }
        else if (a == "--height") { num(v); o.height = static_cast<int>(v); }
        else if (a == "--screenshot" && hasValue) o.screenshotPath = argv[++i];
        else if (a == "--scene" && hasValue) o.scene = argv[++i];
        else {
            // A final --screenshot or --scene with nothing after it also lands here, since both
            // tests need hasValue.
            std::fprintf(stderr, "kestrel_demo: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // Checked after the cut, so --width 0.5 has become 0 and is refused.
    if (o.width <= 0 || o.height <= 0) {
        std::fprintf(stderr, "kestrel_demo: --width and --height must be positive\n");
        return 2;
    }

    registerAllComponents();
    Application app(o);
    // Needs the engine that app owns, so it must follow the construction, and it comes before
    // run() so that o.scene can name a demo scene.
    registerDemoScenes(app.engine().scenes());
    // Started after setup, so the frame rate leaves construction out: 300 frames in 5 s log as 60
    // fps.
    const auto start = std::chrono::steady_clock::now();
    const int rc = app.run();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const RenderStats& s = app.renderer().stats();
    Log::info(fmt::format("Demo ran {} frames in {:.2f} s ({:.1f} fps); last frame: {} draw calls, {} GUI draw "
                          "commands, {} meshes, {} triangles",
                          app.framesRun(), wall, wall > 0 ? app.framesRun() / wall : 0.0, s.drawCalls,
                          s.guiDrawCalls, s.instances, s.triangles));
    return rc;
}
