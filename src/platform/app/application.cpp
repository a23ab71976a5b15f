#include "platform/app/application.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/platform.h"
#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/app/start_clock.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace kestrel {

namespace {
// The first frame has no previous one to measure from.
constexpr double kFirstFrame = 1.0 / 60.0;
// A frame longer than this (a debugger stop, a swapped-out laptop) counts as this
// long, so the game does not lurch forward by seconds.
constexpr double kMaxFrame = 0.25;
}  // namespace

Application::Application(const AppOptions& options) : options_(options) {
    engine_ = std::make_unique<Engine>();
    WindowOptions w;
    w.width = options_.width;
    w.height = options_.height;
    w.headless = options_.headless;
    w.vsync = options_.maxFps != 0;
    // Headless, only a screenshot is ever drawn.
    w.gl = !options_.headless || !options_.screenshotPath.empty();
    // Headless with nothing to draw there is no window at all, not even an offscreen one:
    // it would have nothing to show or report, and SDL would be loaded for it.
    if (!options_.headless || w.gl) {
        window_ = std::make_unique<Window>(w);
        if (!window_->open()) window_.reset();
    } else {
        // The size still holds for layouts, as a window would set it.
        Screen::setSize(std::max(1, w.width), std::max(1, w.height));
        Log::info(fmt::format("No window: {}x{} headless, no GL", Screen::width(), Screen::height()));
    }
    renderer_ = std::make_unique<Renderer>(window_.get());
    // Headless, a frame is drawn only for a screenshot.
    if (options_.headless) renderer_->setDrawUnseenFrames(false);
    if (window_) engine_->addSubsystem(window_.get());
    engine_->addSubsystem(renderer_.get());
}

Application::~Application() {
    // The scene's components go before the GL context their meshes live in.
    if (engine_) {
        engine_->removeSubsystem(renderer_.get());
        if (window_) engine_->removeSubsystem(window_.get());
    }
    engine_.reset();
    renderer_.reset();
    window_.reset();
}

int Application::run() {
    Engine& e = *engine_;
    if (e.scenes().activeScene().empty() && !options_.scene.empty()) {
        if (!e.scenes().has(options_.scene)) {
            Log::error(fmt::format("No scene named \"{}\"", options_.scene));
            return 1;
        }
        if (!e.scenes().loadNow(e.scene(), options_.scene)) return 1;
    }

    using Clock = std::chrono::steady_clock;
    const bool wantShot = !options_.screenshotPath.empty();
    bool shotRequested = false, shotFailed = false;
    const int shotsBefore = renderer_->screenshotsWritten();
    const bool stopAfterShot = wantShot && (!window_ || window_->headless()) && options_.frames < 0 &&
                               options_.seconds < 0;

    auto last = Clock::now();
    frames_ = 0;
    bool failed = false;
    // One pass a frame; false ends the loop. The browser calls it from its animation
    // frames, which also pace it there.
    platform::runFrameLoop([&]() -> bool {
        if (e.quitRequested()) return false;
        if (options_.frames >= 0 && frames_ >= options_.frames) return false;
        if (options_.seconds >= 0 && Time::unscaledTime() >= options_.seconds - 1e-9) return false;
        if (shotRequested && !renderer_->screenshotPending()) {
            shotFailed = renderer_->screenshotsWritten() == shotsBefore;
            if (stopAfterShot) return false;
        }

        const auto frameStart = Clock::now();
        const auto& replayed = options_.replayFrameMicros;
        if (!replayed.empty() && frames_ >= static_cast<int64_t>(replayed.size())) return false;
        double dt;
        if (!replayed.empty()) {
            dt = double(replayed[static_cast<size_t>(frames_)]) / 1e6;
        } else if (options_.fixedDt > 0) {
            dt = options_.fixedDt;
        } else {
            dt = std::chrono::duration<double>(frameStart - last).count();
            if (frames_ == 0) dt = kFirstFrame;
            dt = std::clamp(dt, 0.0, kMaxFrame);
        }
        last = frameStart;

        if (wantShot && !shotRequested && Time::unscaledTime() + dt >= options_.screenshotAt - 1e-9) {
            renderer_->requestScreenshot(options_.screenshotPath);
            shotRequested = true;
        }
        if (!replayed.empty()) e.frameMicros(replayed[static_cast<size_t>(frames_)]);
        else e.frame(dt);
        if (frames_ == 0) Log::info(fmt::format("First frame after {:.0f} ms", msSinceProcessStart()));
        ++frames_;
        if (frames_ == 1 && afterFirstFrame_) {
            failed = !std::exchange(afterFirstFrame_, nullptr)();
            if (failed) return false;
        }

        const bool vsynced = window_ && window_->vsyncActive() && !window_->minimised();
        if (platform::kBrowser) {
            // The page's animation frames pace the loop.
        } else if (!replayed.empty()) {
            // A replay in a window keeps the recorded pace; headless it runs flat out.
            if (window_ && !window_->headless())
                std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                               std::chrono::duration<double>(dt)));
        } else if (options_.fixedDt <= 0 && !vsynced && options_.maxFps > 0) {
            const auto due = frameStart + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(1.0 / options_.maxFps));
            std::this_thread::sleep_until(due);
        }
        return true;
    });
    // A run that ended before its first frame still does the work.
    if (afterFirstFrame_ && !std::exchange(afterFirstFrame_, nullptr)()) failed = true;
    if (shotRequested && !renderer_->screenshotPending())
        shotFailed = renderer_->screenshotsWritten() == shotsBefore;
    if (wantShot && !shotRequested) {
        Log::error(fmt::format("Screenshot \"{}\" not written: the run ended before {} s", options_.screenshotPath,
                               options_.screenshotAt));
        shotFailed = true;
    }
    return failed || shotFailed ? 1 : 0;
}

}  // namespace kestrel
