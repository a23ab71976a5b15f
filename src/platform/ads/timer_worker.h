#pragma once
// One worker thread with a timer queue, keyed to a clock the frame thread
// publishes (the game's unscaled time, in microseconds) rather than to the wall
// clock.
//
// Design note. A wall-clock timer would make the frame on which a report lands
// depend on how fast the machine runs frames; with --fixed-dt a headless run goes
// as fast as it can and would see a 0.5 s load finish after a varying number of
// frames. Keyed to published game time, and with advanceTo() waiting until every
// task due by then has run, a seeded run repeats frame for frame while the work
// still happens on a real thread, as it does in a real service.
//
// Tasks due at the same time run in posting order. A task runs on the worker
// thread and must not touch frame-thread state; it hands results over through a
// MainThreadQueue. Where the platform has no threads (the browser), there is no
// worker: advanceTo() runs the due tasks itself, on the frame thread, in the same order.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace kestrel::ads {

class TimerWorker {
public:
    TimerWorker();
    // Stops the thread; tasks not yet run are dropped.
    ~TimerWorker();
    TimerWorker(const TimerWorker&) = delete;
    TimerWorker& operator=(const TimerWorker&) = delete;

    // Thread-safe. Runs `task` on the worker once the published clock reaches `dueMicros`.
    void post(int64_t dueMicros, std::function<void()> task);

    // Publishes the clock (it never goes back) and waits until every task due by
    // then has run, at most `timeout` of wall time. False when the wait timed out:
    // the tasks still run, later. Costs one lock when nothing is due.
    bool advanceTo(int64_t nowMicros, std::chrono::milliseconds timeout = std::chrono::milliseconds(250));

    // Thread-safe.
    size_t pending() const;
    std::thread::id threadId() const { return thread_.joinable() ? thread_.get_id() : std::this_thread::get_id(); }

private:
    struct Task {
        int64_t due;
        uint64_t seq;
        std::function<void()> fn;
    };
    struct Later {
        bool operator()(const Task& a, const Task& b) const {
            return a.due != b.due ? a.due > b.due : a.seq > b.seq;
        }
    };

    void run();
    void runDueHere();
    bool settledLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;     // worker waits: a task, a clock change or stop
    std::condition_variable settled_;  // frame thread waits: nothing due is left
    std::priority_queue<Task, std::vector<Task>, Later> tasks_;
    uint64_t nextSeq_ = 0;
    int64_t now_ = INT64_MIN;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: starts after every member above exists
};

}  // namespace kestrel::ads
