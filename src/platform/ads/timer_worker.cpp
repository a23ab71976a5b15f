#include "platform/ads/timer_worker.h"

#include "platform/core/platform.h"

namespace kestrel::ads {

TimerWorker::TimerWorker() {
    if constexpr (platform::kWorkerThreads) thread_ = std::thread([this] { run(); });
}

TimerWorker::~TimerWorker() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TimerWorker::post(int64_t dueMicros, std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push(Task{dueMicros, nextSeq_++, std::move(task)});
    }
    if (thread_.joinable()) wake_.notify_one();
}

bool TimerWorker::settledLocked() const { return !busy_ && (tasks_.empty() || tasks_.top().due > now_); }

bool TimerWorker::advanceTo(int64_t nowMicros, std::chrono::milliseconds timeout) {
    if (!thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            if (nowMicros > now_) now_ = nowMicros;
        }
        runDueHere();
        return true;
    }
    std::unique_lock lock(mutex_);
    if (nowMicros > now_) {
        now_ = nowMicros;
        // Wake the worker only for a task that just fell due: waking it every frame
        // to find nothing would cost a system call and a context switch per frame.
        if (!tasks_.empty() && tasks_.top().due <= now_) wake_.notify_one();
    }
    if (settledLocked()) return true;
    return settled_.wait_for(lock, timeout, [this] { return settledLocked(); });
}

size_t TimerWorker::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

void TimerWorker::runDueHere() {
    std::unique_lock lock(mutex_);
    while (!tasks_.empty() && tasks_.top().due <= now_) {
        Task task = std::move(const_cast<Task&>(tasks_.top()));
        tasks_.pop();
        lock.unlock();
        if (task.fn) task.fn();  // may post more, due now or later
        lock.lock();
    }
}

void TimerWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || (!tasks_.empty() && tasks_.top().due <= now_); });
        if (stop_) return;
        // priority_queue::top is const; the function is moved out through a copy of the node.
        Task task = std::move(const_cast<Task&>(tasks_.top()));
        tasks_.pop();
        busy_ = true;
        lock.unlock();
        if (task.fn) task.fn();
        task.fn = nullptr;  // captures die on this thread, before the frame thread is told
        lock.lock();
        busy_ = false;
        if (settledLocked()) settled_.notify_all();
    }
}

}  // namespace kestrel::ads
