/*
 * Holds one clock for the whole process and turns each frame's real time into scaled time and a
 * count of fixed physics steps. beginFrame() advances the clocks, and the getters read the shared
 * state. Holds are counted apart from the game's scale, so the scale survives them.
 */
#include "platform/core/time.h"

#include <cmath>

namespace kestrel {
namespace {

struct TimeState {
    int64_t scaledMicros = 0;
    int64_t unscaledMicros = 0;
    int64_t frameMicros = 0;        // unscaled dt of this frame
    int64_t scaledFrameMicros = 0;  // scaled dt of this frame
    // Scaled time not yet spent on physics steps; less than one step remains after beginFrame().
    int64_t accumulator = 0;
    double scale = 1.0;  // as the game set it
    int holds = 0;
    int64_t frames = 0;
    bool inFixed = false;
};

TimeState& state() {
    static TimeState s;
    return s;
}

}  // namespace

// Rounds to the nearest: 0.02f is slightly under 0.02 and would be cut to 19999 by a plain cast,
// but gives 20000 here.
int64_t Time::toMicros(double seconds) { return static_cast<int64_t>(std::llround(seconds * 1e6)); }

float Time::deltaTime() {
    const TimeState& s = state();
    if (s.inFixed) return fixedDeltaTime();
    return static_cast<float>(s.scaledFrameMicros * 1e-6);
}

float Time::unscaledDeltaTime() { return static_cast<float>(state().frameMicros * 1e-6); }
float Time::fixedDeltaTime() { return static_cast<float>(kFixedStepMicros * 1e-6); }
double Time::time() { return static_cast<double>(state().scaledMicros) / 1e6; }
double Time::unscaledTime() { return static_cast<double>(state().unscaledMicros) / 1e6; }
int64_t Time::timeMicros() { return state().scaledMicros; }
int64_t Time::unscaledTimeMicros() { return state().unscaledMicros; }
float Time::timeScale() { return state().holds > 0 ? 0.0f : static_cast<float>(state().scale); }
void Time::hold() { ++state().holds; }
void Time::release() {
    // A release without a hold is ignored, so the count cannot go negative and swallow a later
    // hold.
    if (state().holds > 0) --state().holds;
}
bool Time::held() { return state().holds > 0; }

void Time::setTimeScale(float scale) {
    // NaN and infinity become 0 as well.
    state().scale = (scale > 0.0f && std::isfinite(scale)) ? scale : 0.0;
}

int64_t Time::frameCount() { return state().frames; }
bool Time::inFixedStep() { return state().inFixed; }
void Time::setInFixedStep(bool on) { state().inFixed = on; }

int Time::beginFrame(int64_t dtMicros) {
    TimeState& s = state();
    if (dtMicros < 0) dtMicros = 0;
    s.frames++;
    s.frameMicros = dtMicros;
    const double scale = s.holds > 0 ? 0.0 : s.scale;
    // At scale 0.5 a frame of 16667 becomes 8334. Scale 1 skips the floating-point trip.
    s.scaledFrameMicros = scale == 1.0 ? dtMicros : static_cast<int64_t>(std::llround(dtMicros * scale));
    s.unscaledMicros += dtMicros;
    s.scaledMicros += s.scaledFrameMicros;
    s.accumulator += s.scaledFrameMicros;
    // With 5000 left over, a frame of 50000 makes 55000: two steps, and 15000 carried on.
    int steps = static_cast<int>(s.accumulator / kFixedStepMicros);
    if (steps > kMaxStepsPerFrame) {
        steps = kMaxStepsPerFrame;
        // A frame of 200000 would need ten steps; eight run and the whole backlog goes, remainder
        // included.
        s.accumulator = 0;
    } else {
        s.accumulator -= steps * kFixedStepMicros;
    }
    return steps;
}

// Clears holds and the fixed-step flag too, and puts the scale back to 1.
void Time::reset() { state() = TimeState{}; }

}  // namespace kestrel
