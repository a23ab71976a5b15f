#pragma once
// The two short scenes around the menus: the splash (busy indicator, then
// "MainMenu" after 9 s) and the loading screen, whose bar is paced by the clock
// and then opens "GamePlay".
//
// Loading bar: after one step the fill amount is 0.1 and doubles every step
// (0.1, 0.2, 0.4, 0.8, then full from the fifth step on, since the widget shows
// anything above 1 as full); the tenth step sets `value` to exactly 1, which no
// doubling of 0.1 ever hits, and the next frame loads the gameplay scene. With
// timetoWait 1 that is 10 s and one frame.

#include "platform/core/core.h"
#include "platform/ui/widgets.h"

namespace kestrel {

class LoadingScene : public Component {
public:
    Ref<Image> LoadingBar;  // a filled image
    float speed = 0;        // no effect; kept for content that sets it
    float timetoWait = 1;   // seconds of scaled time per step

    float currentValue() const { return value; }

    void start() override;
    void update() override;

private:
    friend void registerLoadingComponents();
    Routine Loadding();
    void setFill(float v);

    float value = 0.1f;
    bool requested_ = false;
};

class SplashScene : public Component {
public:
    void start() override;

private:
    friend void registerLoadingComponents();
    Routine lateStart();
};

void registerLoadingComponents();

}  // namespace kestrel
