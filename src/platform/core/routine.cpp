/*
 * Starts, resumes and frees routines on behalf of their owning components. The scheduler's start
 * takes over the coroutine handle and runs it to its first wait; the awaiters leave the kind of
 * wait and any wake time in the promise, and step reads them to decide which routines resume.
 * Ending or stopping a routine marks its entry, and sweep destroys the frame afterwards, so
 * entries are not erased while step walks the list.
 */
#include "platform/core/routine.h"

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"

#include <fmt/format.h>

#include <algorithm>

namespace kestrel {

namespace {
// Frame times rounded to whole microseconds can fall a few short of a wait
// (fifteen frames of 1/30 s are 499995 us); this slack keeps such a wait from
// firing one frame late.
constexpr int64_t kWaitSlackMicros = 50;
}  // namespace

// Stores an absolute deadline on the scaled clock, counted from the moment of suspension: a wait
// of 0.5 begun at 2000000 us wakes at 2500000.
void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::WaitKind::Scaled;
    h.promise().wakeMicros = Time::timeMicros() + Time::toMicros(seconds);
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::WaitKind::Real;
    h.promise().wakeMicros = Time::unscaledTimeMicros() + Time::toMicros(seconds);
}

RoutineScheduler::~RoutineScheduler() { clear(); }

void RoutineScheduler::clear() {
    for (auto& e : entries_)
        if (e->handle && !e->running) e->handle.destroy();
    entries_.clear();
}

void RoutineScheduler::start(Component& owner, std::string name, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return;
    // Entries live on the heap so that the reference below survives when the routine starts
    // another one and the vector grows.
    entries_.push_back(std::make_unique<Entry>(Entry{&owner, std::move(name), h}));
    Entry& e = *entries_.back();
    e.lastFrame = Time::frameCount();
    resume(e);
    if (stepping_ == 0) sweep();
}

bool RoutineScheduler::resume(Entry& e) {
    if (e.stopped) return true;
    e.running = true;
    // Cleared before resuming, so a routine that suspends without setting a wait is resumed on the
    // next frame.
    e.handle.promise().wait = Routine::WaitKind::None;
    e.handle.resume();
    e.running = false;
    if (auto err = e.handle.promise().error) {
        e.handle.promise().error = nullptr;
        std::string what = "unknown error";
        try {
            std::rethrow_exception(err);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
        }
        Log::error(fmt::format("Routine \"{}\" of {} on \"{}\" failed: {}", e.name, e.owner->type().name,
                               e.owner->object().path(), what));
        e.stopped = true;
    }
    if (e.handle.done()) e.stopped = true;
    return e.stopped;
}

void RoutineScheduler::step() {
    ++stepping_;
    const int64_t frame = Time::frameCount();
    const int64_t now = Time::timeMicros();
    const int64_t realNow = Time::unscaledTimeMicros();
    // The count is fixed up front because a resumed routine can append entries; those are left for
    // a later frame.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = *entries_[i];
        if (e.stopped || e.lastFrame >= frame) continue;
        auto& p = e.handle.promise();
        bool ready = false;
        switch (p.wait) {
            case Routine::WaitKind::None:
            case Routine::WaitKind::NextFrame: ready = true; break;
            case Routine::WaitKind::Scaled: ready = now + kWaitSlackMicros >= p.wakeMicros; break;
            case Routine::WaitKind::Real: ready = realNow + kWaitSlackMicros >= p.wakeMicros; break;
            case Routine::WaitKind::Until: ready = !p.until || p.until(); break;
        }
        if (!ready) continue;
        e.lastFrame = frame;
        resume(e);
    }
    --stepping_;
    sweep();
}

void RoutineScheduler::sweep() {
    if (stepping_ > 0) return;
    auto it = std::remove_if(entries_.begin(), entries_.end(), [](const std::unique_ptr<Entry>& e) {
        // A running coroutine is not suspended and so may not be destroyed; its entry stays for a
        // later sweep.
        if (!e->stopped || e->running) return false;
        e->handle.destroy();
        return true;
    });
    entries_.erase(it, entries_.end());
}

// Stops each of this owner's routines with that name. During a step the sweep does nothing, and
// the mark alone keeps the entry from being resumed.
void RoutineScheduler::stop(const Component& owner, std::string_view name) {
    for (auto& e : entries_)
        if (e->owner == &owner && !e->stopped && e->name == name) e->stopped = true;
    sweep();
}

void RoutineScheduler::stopAll(const Component& owner) {
    bool any = false;
    for (auto& e : entries_)
        if (e->owner == &owner && !e->stopped) {
            e->stopped = true;
            any = true;
        }
    if (any) sweep();
}

bool RoutineScheduler::running(const Component& owner, std::string_view name) const {
    for (auto& e : entries_)
        if (e->owner == &owner && !e->stopped && e->name == name) return true;
    return false;
}

// Entries stopped but not yet swept are left out.
size_t RoutineScheduler::count() const {
    size_t n = 0;
    for (auto& e : entries_)
        if (!e->stopped) ++n;
    return n;
}

}  // namespace kestrel
