// kestrel: the game. Until the window and content land this runs the engine's
// frame loop headless over an empty scene, which is what the core can show.

#include "content/registration.h"
#include "platform/core/core.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

using namespace kestrel;

namespace {

void usage() {
    std::printf(
        "usage: kestrel [options]\n"
        "  --headless        run without a window or audio device\n"
        "  --frames N        stop after N frames\n"
        "  --seconds S       stop after S seconds of game time\n"
        "  --fixed-dt S      every frame lasts S seconds (repeatable runs)\n"
        "  --seed N          seed the random source\n"
        "  --log PATH        also write the log to PATH\n"
        "  --help            this text\n");
}

bool parseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    long long frames = -1;
    double seconds = -1, fixedDt = -1;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](double& out) {
            if (i + 1 >= argc || !parseNumber(argv[i + 1], out)) {
                std::fprintf(stderr, "kestrel: %s needs a number\n", argv[i]);
                std::exit(2);
            }
            ++i;
        };
        double v;
        if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (a == "--headless") {
        } else if (a == "--frames") {
            value(v);
            frames = static_cast<long long>(v);
        } else if (a == "--seconds") {
            value(seconds);
        } else if (a == "--fixed-dt") {
            value(fixedDt);
        } else if (a == "--seed") {
            value(v);
            Random::seed(static_cast<uint64_t>(v));
        } else if (a == "--log") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kestrel: --log needs a path\n");
                return 2;
            }
            if (!Log::openFile(argv[++i])) return 1;
        } else {
            std::fprintf(stderr, "kestrel: unknown option %s (see --help)\n", argv[i]);
            return 2;
        }
    }

    registerAllComponents();
    Engine engine;
    engine.scenes().add("Empty", [](Scene&) { return true; });
    engine.scenes().loadNow(engine.scene(), "Empty");
    Log::info("Kestrel started");

    auto last = std::chrono::steady_clock::now();
    long long n = 0;
    while (!engine.quitRequested()) {
        if (frames >= 0 && n >= frames) break;
        if (seconds >= 0 && Time::time() >= seconds) break;
        double dt;
        if (fixedDt > 0) {
            dt = fixedDt;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            auto now = std::chrono::steady_clock::now();
            dt = std::chrono::duration<double>(now - last).count();
            last = now;
        }
        engine.frame(dt);
        ++n;
    }
    Log::info("Kestrel stopped");
    return 0;
}
