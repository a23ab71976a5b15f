#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   Routine GameManager::lateMenuGo() {
//       co_await WaitSeconds{0.5};
//       SceneManager::load("MainMenu");
//   }
//   startRoutine("lateMenuGo", lateMenuGo());
//
// A routine runs at once up to its first wait, then the scheduler resumes it
// once per frame after the update hooks, when its wait is over. WaitSeconds
// counts scaled game time (it stands still at time scale 0); WaitRealSeconds
// counts real time; NextFrame resumes on the next frame. Stopping a routine,
// even from inside itself, takes effect at once: it is never resumed again.

#include "platform/core/coroutine.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class Component;

class Routine {
public:
    enum class WaitKind { None, NextFrame, Scaled, Real, Until };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        int64_t wakeMicros = 0;
        std::function<bool()> until;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }
    explicit operator bool() const { return static_cast<bool>(h_); }

private:
    Handle h_;
};

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitRealSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = Routine::WaitKind::NextFrame; }
    void await_resume() const noexcept {}
};

// Resumes on the first frame on which the predicate holds (checked once per frame).
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = Routine::WaitKind::Until;
        h.promise().until = predicate;
    }
    void await_resume() const noexcept {}
};

// Owns the running routines and steps them; one per engine.
class RoutineScheduler {
public:
    ~RoutineScheduler();
    void start(Component& owner, std::string name, Routine routine);
    void stop(const Component& owner, std::string_view name);
    void stopAll(const Component& owner);
    bool running(const Component& owner, std::string_view name) const;
    // Resumes every routine whose wait is over; routines started while stepping wait
    // for the next frame.
    void step();
    size_t count() const;
    void clear();

private:
    struct Entry {
        const Component* owner;
        std::string name;
        Routine::Handle handle;
        bool stopped = false;
        bool running = false;  // being resumed now: never destroyed from under itself
        int64_t lastFrame = -1;  // resumed at most once a frame, never in the frame it started
    };
    bool resume(Entry& e);
    void sweep();
    std::vector<std::unique_ptr<Entry>> entries_;
    int stepping_ = 0;
};

}  // namespace kestrel
