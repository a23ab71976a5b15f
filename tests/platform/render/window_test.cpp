/*
 * Feeds a headless window with events pushed onto SDL's own queue and checks what engine steps
 * make of them. The fixture registers the window as a subsystem of a test world, so world.step()
 * is what carries pushed events to the listeners and flags. Each test opens the window itself and
 * is skipped where that fails.
 */
#include "platform/render/window.h"

#include "platform/core/screen.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowOptions o;
        o.headless = true;
        o.width = 400;
        o.height = 300;
        window = std::make_unique<Window>(o);
        world.engine().addSubsystem(window.get());
    }
    // Runs after a skipped test too, so the window may never have opened. The engine was given a
    // raw pointer, so the window leaves it before being destroyed. The screen size outlives the
    // fixture and is put back for later tests.
    void TearDown() override {
        world.engine().removeSubsystem(window.get());
        window.reset();
        Screen::setSize(1280, 720);
    }
    // SDL copies the event into its queue, so a caller may push the same one again.
    void push(SDL_Event e) { SDL_PushEvent(&e); }
    SDL_Event windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }

    TestWorld world;
    std::unique_ptr<Window> window;
};

}  // namespace

TEST_F(WindowTest, HeadlessWindowSetsTheScreenSize) {
    if (!window->open()) GTEST_SKIP() << "no SDL video";
    world.step();
    EXPECT_EQ(Screen::width(), 400);
    EXPECT_EQ(Screen::height(), 300);
    EXPECT_TRUE(window->headless());
    window->toggleFullscreen();  // offscreen: nothing to toggle, nothing breaks
    EXPECT_FALSE(window->fullscreen());
}

TEST_F(WindowTest, EveryEventReachesTheListenersOncePerFrame) {
    if (!window->open()) GTEST_SKIP() << "no SDL video";
    std::vector<Uint32> seen;
    const int id = window->addEventListener([&](const SDL_Event& e) {
        // Opening may queue events of the driver's own, so only the two pushed types are counted.
        if (e.type == SDL_USEREVENT || e.type == SDL_FINGERDOWN) seen.push_back(e.type);
    });
    SDL_Event u{};
    u.type = SDL_USEREVENT;
    push(u);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.x = 0.5f;
    push(f);
    world.step();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], static_cast<Uint32>(SDL_USEREVENT));
    EXPECT_EQ(seen[1], static_cast<Uint32>(SDL_FINGERDOWN));
    window->removeListener(id);
    push(u);
    world.step();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(WindowTest, FocusAndMinimiseChangesAreReported) {
    if (!window->open()) GTEST_SKIP() << "no SDL video";
    world.step();  // drain what the driver sent on opening
    std::vector<bool> focus, minimised;
    window->addFocusListener([&](bool f) { focus.push_back(f); });
    window->addMinimiseListener([&](bool m) { minimised.push_back(m); });
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));  // no change: not reported twice
    push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    world.step();
    EXPECT_FALSE(window->focused());
    EXPECT_TRUE(window->minimised());
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    push(windowEvent(SDL_WINDOWEVENT_RESTORED));
    world.step();
    // Three focus events give two reports: the first loss, then the gain. The leading false also
    // needs the window to have counted as focused before the first push.
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
    EXPECT_EQ(minimised, (std::vector<bool>{true, false}));
}

TEST_F(WindowTest, ClosingTheWindowAsksTheEngineToQuit) {
    if (!window->open()) GTEST_SKIP() << "no SDL video";
    SDL_Event q{};
    q.type = SDL_QUIT;
    push(q);
    world.step();
    // One step must set both the window's own flag and the engine's.
    EXPECT_TRUE(window->closeRequested());
    EXPECT_TRUE(world.engine().quitRequested());
}
