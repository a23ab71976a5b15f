#pragma once
// Game time. Kept as whole microseconds so that fifty frames of 0.02 s are
// exactly one second and waits fire on the frame they should.
//
// dt is the frame time (scaled by the global time scale); inside a physics step
// deltaTime() reads the fixed step h instead. "now" (time()) is the scaled game
// time since the engine started. Time scale 0 stops physics steps and scaled
// waits; per-frame hooks still run with dt = 0.

#include <cstdint>

namespace kestrel {

class Time {
public:
    static constexpr int64_t kMicros = 1000000;
    static constexpr int64_t kFixedStepMicros = 20000;  // h = 0.02 s
    // At most this many physics steps per frame; the rest of a long frame is dropped
    // so that a slow frame cannot make the next one slower still.
    static constexpr int kMaxStepsPerFrame = 8;

    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static double time();
    static double unscaledTime();
    static int64_t timeMicros();
    static int64_t unscaledTimeMicros();
    static float timeScale();
    // Negative scales are treated as 0.
    static void setTimeScale(float scale);
    // While something takes the whole screen from the game (a full-screen advertisement),
    // time stands still: timeScale() reads 0 whatever the game sets, and the scale the
    // game set last, before or during the hold, applies again when it ends. Holds nest.
    static void hold();
    static void release();
    static bool held();
    static int64_t frameCount();
    static bool inFixedStep();

    static int64_t toMicros(double seconds);

    // Engine side: one frame of `dtMicros` real time begins; returns the number of
    // physics steps to run this frame.
    static int beginFrame(int64_t dtMicros);
    static void setInFixedStep(bool on);
    static void reset();
};

}  // namespace kestrel
