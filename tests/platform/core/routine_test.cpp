/*
 * Drives component routines, which are coroutines, through a TestWorld whose frames advance only
 * when step is called. Waiter supplies the coroutine bodies and records in trace how far each one
 * got. A body runs inside startRoutine up to its first co_await, and later steps resume it once
 * its wait is over. The tests pin down the exact frame of that resumption and the ways a routine
 * ends: by finishing, being stopped, losing its object or throwing.
 */
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

class Waiter : public Component {
public:
    std::vector<std::string> trace;
    // Stays at -1 until a wait has ended, a value that no frame count in these tests takes.
    int64_t firedFrame = -1;

    Routine waitThenMark(double seconds) {
        trace.push_back("begin");
        co_await WaitSeconds{seconds};
        firedFrame = Time::frameCount();
        trace.push_back("end");
    }
    // Has no end of its own, so it leaves the engine's list only by being stopped.
    Routine everyFrame() {
        for (;;) {
            trace.push_back("tick");
            co_await NextFrame{};
        }
    }
    Routine stopsItself() {
        trace.push_back("a");
        co_await NextFrame{};
        stopAllRoutines();
        trace.push_back("b");  // still runs to its next suspension
        co_await NextFrame{};
        trace.push_back("never");
    }
    // The wait comes first so that the throw happens while the engine resumes the routine in a
    // step, not inside startRoutine.
    Routine throws() {
        co_await NextFrame{};
        throw std::runtime_error("boom");
    }
    Routine LooseTime() {
        co_await WaitSeconds{1};
        trace.push_back("loose");
    }
};

void registerWaiter() { ComponentRegistry::add<Waiter>("Waiter").routine("LooseTime", &Waiter::LooseTime); }

TEST(Routine, WaitOfTwoSecondsFiresOnTheHundredthFrameOfTwentyMilliseconds) {
    TestWorld w;
    auto& c = w.object("a").addComponent<Waiter>();
    w.step();  // frame 1: now = 0.02
    c.startRoutine("wait", c.waitThenMark(2.0));
    EXPECT_EQ(c.trace, (std::vector<std::string>{"begin"}));  // runs at once up to the wait
    // Frame 100 has now = 2.00, still short of 2.02, so the trace must hold just "begin".
    w.step(99);
    EXPECT_TRUE(c.trace.size() == 1);
    w.step();
    EXPECT_EQ(c.firedFrame, 101);  // started at 0.02, due at 2.02
    EXPECT_EQ(c.trace.back(), "end");
    EXPECT_EQ(w.engine().routines().count(), 0u);
}

TEST(Routine, OddFrameTimesDoNotMakeAWaitLate) {
    TestWorld w;
    auto& c = w.object("a").addComponent<Waiter>();
    c.startRoutine("wait", c.waitThenMark(0.5));
    // 14 frames of 1/30 s make about 0.467 s and the 15th reaches 0.5 s. Rounding in the summed
    // time must not push the wait on to frame 16.
    w.step(14, 1.0 / 30.0);
    EXPECT_EQ(c.firedFrame, -1);
    w.step(1, 1.0 / 30.0);
    EXPECT_EQ(c.firedFrame, 15);
}

TEST(Routine, ScaledWaitsStandStillAtTimeScaleZero) {
    TestWorld w;
    auto& c = w.object("a").addComponent<Waiter>();
    c.startRoutine("wait", c.waitThenMark(0.1));
    Time::setTimeScale(0);
    // Frames go on being counted at scale zero while scaled time stands still. After that, 5
    // frames of 0.02 s make up the 0.1 s, hence frame 505.
    w.step(500);
    EXPECT_EQ(c.firedFrame, -1);
    Time::setTimeScale(1);
    w.step(5);
    EXPECT_EQ(c.firedFrame, 505);
}

TEST(Routine, NextFrameNeverResumesInTheFrameItStarted) {
    TestWorld w;
    auto& c = w.object("a").addComponent<Waiter>();
    c.startRoutine("ticks", c.everyFrame());
    // The one tick comes from startRoutine itself; three steps then add one each.
    EXPECT_EQ(c.trace.size(), 1u);
    w.step(3);
    EXPECT_EQ(c.trace.size(), 4u);
}

TEST(Routine, StopByNameAllAndByDeactivation) {
    TestWorld w;
    auto& o = w.object("a");
    auto& c = o.addComponent<Waiter>();
    c.startRoutine("t1", c.everyFrame());
    c.startRoutine("t2", c.everyFrame());
    EXPECT_TRUE(c.isRoutineRunning("t1"));
    c.stopRoutine("t1");
    EXPECT_FALSE(c.isRoutineRunning("t1"));
    EXPECT_TRUE(c.isRoutineRunning("t2"));
    o.setActive(false);
    EXPECT_FALSE(c.isRoutineRunning("t2"));
    size_t before = c.trace.size();
    o.setActive(true);
    w.step(3);
    EXPECT_EQ(c.trace.size(), before);  // reactivation does not bring them back

    c.startRoutine("t3", c.everyFrame());
    w.scene().destroy(&o);
    w.step();
    EXPECT_EQ(w.engine().routines().count(), 0u);
}

TEST(Routine, StoppingFromInsideTakesEffectAtTheNextSuspension) {
    TestWorld w;
    auto& c = w.object("a").addComponent<Waiter>();
    c.startRoutine("self", c.stopsItself());
    // The first step resumes the body and records "b"; the other three would reach "never" if the
    // stop had not held.
    w.step(4);
    EXPECT_EQ(c.trace, (std::vector<std::string>{"a", "b"}));
}

TEST(Routine, StartedByRegisteredNameAndRefusedOnInactiveObjects) {
    registerWaiter();
    TestWorld w;
    auto& o = w.object("timer");
    auto& c = o.addComponent<Waiter>();
    EXPECT_TRUE(c.startRoutine("LooseTime"));
    EXPECT_FALSE(c.startRoutine("NoSuch"));
    // 50 frames of 0.02 s are exactly the one second that LooseTime waits.
    w.step(50);
    EXPECT_EQ(c.trace, (std::vector<std::string>{"loose"}));

    o.setActive(false);
    // Even a wait of zero seconds is refused here, because the object's state is what counts and
    // not the length of the wait.
    c.startRoutine("wait", c.waitThenMark(0));
    EXPECT_TRUE(TestWorld::loggedError("Routine \"wait\" cannot start"));
    EXPECT_EQ(w.engine().routines().count(), 0u);
}

TEST(Routine, AnExceptionEndsTheRoutineAndIsLogged) {
    TestWorld w;
    auto& c = w.object("a").addComponent<Waiter>();
    c.startRoutine("bad", c.throws());
    // The throw comes in the first step; the second shows that the engine carries on after it.
    w.step(2);
    EXPECT_TRUE(TestWorld::loggedError("failed: boom"));
    EXPECT_EQ(w.engine().routines().count(), 0u);
}

}  // namespace
