/*
 * Drives two timed screens. The loading screen's routine fills a bar in steps and shares one
 * number with update, which asks for the GamePlay scene once that number is exactly 1; the splash
 * shows the busy indicator and opens the main menu after nine seconds.
 */
#include "frontend/loading_screen.h"

#include "frontend/level_selection.h"

#include <fmt/format.h>

namespace kestrel {

void LoadingScene::start() {
    Time::setTimeScale(1);
    startRoutine("Loadding", Loadding());
}

void LoadingScene::setFill(float v) {
    if (Image* bar = LoadingBar.get()) bar->fillAmount = v;
}

Routine LoadingScene::Loadding() {
    co_await WaitSeconds{timetoWait};
    // The bar is drawn before each doubling, so the fill after the loop shows 512 times the
    // starting value (2 to the ninth).
    for (int i = 0; i < 9; ++i) {
        setFill(value);
        value *= 2;
        co_await WaitSeconds{timetoWait};
    }
    setFill(value);
    // Update compares against an exact 1, so this assignment triggers the load whatever the
    // doublings came to.
    value = 1;
    stopAllRoutines();
}

void LoadingScene::update() {
    Log::info(fmt::format("{:.7g}", value));
    // The load happens at the end of this frame; asking once keeps an unknown
    // scene name to one error line.
    if (value == 1.0f && !requested_) {
        requested_ = true;
        Log::info("Agya");
        SceneManager::load("GamePlay");
    }
}

void SplashScene::start() {
    LevelSelection::startDialog();
    startRoutine("lateStart", lateStart());
}

Routine SplashScene::lateStart() {
    co_await WaitSeconds{9};
    SceneManager::load("MainMenu");
}

void registerLoadingComponents() {
    ComponentRegistry::add<LoadingScene>("LoadingScene")
        .field("LoadingBar", &LoadingScene::LoadingBar)
        .field("speed", &LoadingScene::speed)
        .field("timetoWait", &LoadingScene::timetoWait)
        .routine("Loadding", &LoadingScene::Loadding);
    ComponentRegistry::add<SplashScene>("SplashScene").routine("lateStart", &SplashScene::lateStart);
}

}  // namespace kestrel
