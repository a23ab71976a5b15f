/*
 * Runs a whole Application without a visible window and checks its exit code, its frame count and
 * what it logs. Each test takes options from headless(), adjusts them, builds the Application and,
 * where a scene is needed, registers it before run(), because the options only name the first
 * scene. The fixed step ties frame counts to seconds. The log is shared by the process, so the
 * fixture empties it before each test.
 */
#include "platform/app/application.h"
#include "platform/app/start_clock.h"

#include "platform/core/core.h"
#include "platform/core/screen.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>

using namespace kestrel;

namespace {

// Sets no limit on the run, so something must end it: frames, seconds, a screenshot or a quit. At
// 0.05 s a frame, 0.5 s is 10 frames.
AppOptions headless() {
    AppOptions o;
    o.headless = true;
    o.width = 200;
    o.height = 120;
    o.fixedDt = 0.05;
    o.scene = "Sky";
    return o;
}

void addSkyScene(Application& app) {
    app.engine().scenes().add("Sky", [](Scene& s) {
        SceneObject& cam = s.createObject("Camera");
        // Tilted up so that the top of the picture is sky, which the screenshot test relies on
        // when it compares colours.
        cam.transform().setEulerAngles({-20, 0, 0});
        cam.addComponent<Camera>();
        return true;
    });
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setConsole(false);
        Log::clearEntries();
    }
    void TearDown() override { Log::setConsole(true); }
};

}  // namespace

TEST_F(ApplicationTest, StopsAfterTheFramesOrSecondsAsked) {
    {
        AppOptions o = headless();
        o.frames = 7;
        Application app(o);
        addSkyScene(app);
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(app.framesRun(), 7);
        EXPECT_EQ(app.engine().scenes().activeScene(), "Sky");
    }
    {
        AppOptions o = headless();
        o.seconds = 0.5;
        Application app(o);
        addSkyScene(app);
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(app.framesRun(), 10);
    }
}

TEST_F(ApplicationTest, TheFirstFrameIsLoggedOnceWithTheTimeSinceTheProcessStarted) {
    AppOptions o = headless();
    o.frames = 3;
    Application app(o);
    addSkyScene(app);
    ASSERT_EQ(app.run(), 0);
    int lines = 0;
    for (const LogEntry& e : Log::entries()) {
        const std::string prefix = "First frame after ";
        // With a start position of 0, rfind can match only at the beginning, so this skips entries
        // without the prefix.
        if (e.text.rfind(prefix, 0) != 0) continue;
        ++lines;
        // Whole milliseconds, counted from the process start up to before now.
        const std::string rest = e.text.substr(prefix.size());
        ASSERT_EQ(rest.substr(rest.size() - 3), " ms") << e.text;
        // stod reads the leading number and stops at the unit.
        const double ms = std::stod(rest);
        EXPECT_GT(ms, 0.0);
        // The clock is read after the run, so it bounds the logged time; the extra 1 allows for
        // rounding to whole milliseconds.
        EXPECT_LE(ms, msSinceProcessStart() + 1);
    }
    EXPECT_EQ(lines, 1);
}

TEST_F(ApplicationTest, WorkAfterTheFirstFrameRunsOnceAndCanEndTheRun) {
    for (bool ok : {true, false}) {
        AppOptions o = headless();
        o.frames = 5;
        Application app(o);
        addSkyScene(app);
        int calls = 0;
        // Starts at -1, which no frame count can equal, so a callback that never ran would show.
        int64_t framesBefore = -1;
        app.afterFirstFrame([&] {
            ++calls;
            framesBefore = app.framesRun();
            return ok;
        });
        // A false result stops the run with exit code 1 after that one frame; true lets all 5
        // frames run.
        EXPECT_EQ(app.run(), ok ? 0 : 1);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(framesBefore, 1);  // the first frame is already on screen
        EXPECT_EQ(app.framesRun(), ok ? 5 : 1);
    }
    // A run of no frames still does it (a broken content file must still fail it).
    AppOptions o = headless();
    o.frames = 0;
    Application app(o);
    addSkyScene(app);
    app.afterFirstFrame([] { return false; });
    EXPECT_EQ(app.run(), 1);
}

// Headless, a window (offscreen, with GL) is opened only for a screenshot; without one
// there is no window at all, and SDL is never started for it.
TEST_F(ApplicationTest, AHeadlessRunOpensGlOnlyForAScreenshot) {
    for (bool shot : {false, true}) {
        AppOptions o = headless();
        o.frames = 2;
        if (shot) o.screenshotPath = (std::filesystem::temp_directory_path() / "kestrel_app_gl.png").string();
        Application app(o);
        addSkyScene(app);
        if (shot) {
            ASSERT_NE(app.window(), nullptr);
            EXPECT_TRUE(app.window()->open());
        } else {
            EXPECT_EQ(app.window(), nullptr);
            EXPECT_FALSE(app.renderer().hasGl());
        }
        EXPECT_EQ(Screen::width(), 200);  // the size still holds for layouts
        // Without GL the screenshot cannot be written, so that run must fail; the run without a
        // screenshot succeeds either way.
        EXPECT_EQ(app.run(), shot && !app.renderer().hasGl() ? 1 : 0);
    }
}

TEST_F(ApplicationTest, QuitRequestEndsTheLoop) {
    AppOptions o = headless();
    Application app(o);
    app.engine().scenes().add("Sky", [](Scene& s) {
        struct Quitter : Component {
            int n = 0;
            void update() override {
                // The quit comes during the fourth update, and that frame is still counted, giving
                // 4.
                if (++n == 4) Engine::current().requestQuit();
            }
        };
        s.createObject("Q").addComponent<Quitter>();
        return true;
    });
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.framesRun(), 4);
}

TEST_F(ApplicationTest, UnknownFirstSceneFails) {
    AppOptions o = headless();
    o.scene = "Nowhere";
    o.frames = 3;
    Application app(o);
    EXPECT_EQ(app.run(), 1);
    EXPECT_EQ(app.framesRun(), 0);
}

TEST_F(ApplicationTest, HeadlessScreenshotIsWrittenAtTheTimeAndEndsTheRun) {
    const std::string path = (std::filesystem::temp_directory_path() / "kestrel_app_test.png").string();
    // An image left from an earlier run would let the load below pass without a new one.
    std::filesystem::remove(path);
    AppOptions o = headless();
    o.screenshotPath = path;
    o.screenshotAt = 0.3;
    Application app(o);
    addSkyScene(app);
    const int rc = app.run();
    if (!app.renderer().hasGl()) {
        EXPECT_EQ(rc, 1);  // asked for and not written: not a success
        GTEST_SKIP() << "no GL context";
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(app.framesRun(), 6);  // frames end at 0.05 … 0.30 s
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels fixes the layout at RGBA, so data[0] and data[2] are the red and blue
    // of the top left pixel.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 120);
    // Looking up at the sky: bluer at the top than at the horizon.
    EXPECT_GT(data[2], data[0]);
    stbi_image_free(data);
}

TEST_F(ApplicationTest, ScreenshotAfterTheRunEndsIsReportedAsFailure) {
    AppOptions o = headless();
    o.screenshotPath = (std::filesystem::temp_directory_path() / "kestrel_app_late.png").string();
    o.screenshotAt = 10;
    // Three frames cover only 0.15 s, so the run ends long before the 10 s mark.
    o.frames = 3;
    Application app(o);
    addSkyScene(app);
    EXPECT_EQ(app.run(), 1);
    bool logged = false;
    for (const auto& e : Log::entries())
        logged |= e.level == LogLevel::Error && e.text.find("ended before") != std::string::npos;
    EXPECT_TRUE(logged);
}
