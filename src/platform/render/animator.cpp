/*
 * Plays sparse keys by sampling each channel on its own and writing the pose to the object's
 * transform and, for alpha, to its components. While playing_ is set, update advances time_ and
 * hands over to apply, which reads every channel through the one sample template. Play has to come
 * first, since it records restPosition_ and puts the keys in the time order that sample depends
 * on; onEnable calls it except when resuming. The codec at the end reads and writes single keys as
 * JSON.
 */
#include "platform/render/animator.h"

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {
// One pass finds the last key at or before t and the first one after it, counting only keys that
// give the channel. Values 1 at time 0 and 3 at time 0.5 give u = 0.5 and a result of 2 at t =
// 0.25.
template <class T, class Get>
std::optional<T> sample(const std::vector<AnimatorKey>& keys, float t, Get get) {
    const AnimatorKey* before = nullptr;
    const AnimatorKey* after = nullptr;
    for (const AnimatorKey& k : keys) {
        if (!get(k)) continue;
        // Among keys of equal time the last in the list wins, so two keys at one time make a jump.
        if (k.time <= t) before = &k;
        else if (!after) after = &k;
    }
    if (!before && !after) return std::nullopt;
    if (!before) return *get(*after);
    if (!after) return *get(*before);
    const float span = after->time - before->time;
    const float u = span > 0 ? (t - before->time) / span : 1.0f;
    return *get(*before) + (*get(*after) - *get(*before)) * u;
}
}  // namespace

float Animator::length() const {
    float l = 0;
    for (const AnimatorKey& k : keys) l = std::max(l, k.time);
    return l;
}

std::optional<Vec3> Animator::positionAt(float t) const {
    return sample<Vec3>(keys, t, [](const AnimatorKey& k) { return k.position; });
}
std::optional<Vec3> Animator::scaleAt(float t) const {
    return sample<Vec3>(keys, t, [](const AnimatorKey& k) { return k.scale; });
}
std::optional<float> Animator::alphaAt(float t) const {
    return sample<float>(keys, t, [](const AnimatorKey& k) { return k.alpha; });
}

void Animator::Play() {
    // Taken only once: on a replay the object may already be displaced, and its offset would be
    // added twice. Copies start without it and record their own.
    if (!hasRest_) {
        restPosition_ = transform().localPosition();
        hasRest_ = true;
    }
    // Stable, so keys of equal time keep their list order and a jump keeps its direction.
    std::stable_sort(keys.begin(), keys.end(), [](const AnimatorKey& a, const AnimatorKey& b) { return a.time < b.time; });
    time_ = 0;
    playing_ = true;
    apply();
}

void Animator::onEnable() {
    const bool resume = !replayWhenShown && hiddenByParent_;
    hiddenByParent_ = false;
    // Resuming leaves time_ and the pose alone; a finished animation comes back with playing_
    // false.
    if (resume) {
        playing_ = wasPlaying_;
        return;
    }
    Play();
}
void Animator::onDisable() {
    hiddenByParent_ = enabled() && object().activeSelf();
    // Saved before playing_ is cleared, or a resume would find it stopped.
    wasPlaying_ = playing_;
    playing_ = false;
}

void Animator::update() {
    if (!playing_) return;
    const float dt = unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    time_ += dt * std::max(0.0f, speed);
    const float len = length();
    if (time_ >= len) {
        // The overshoot carries into the next round: length 2 and time 2.1 go on at 0.1. A zero
        // length would make fmod return NaN, so it ends below instead.
        if (loop && len > 0) time_ = std::fmod(time_, len);
        else {
            time_ = len;
            playing_ = false;
        }
    }
    apply();
}

void Animator::apply() {
    Transform& t = transform();
    // Added to the rest position, not the current one, so offsets don't pile up from frame to
    // frame.
    if (auto p = positionAt(time_)) t.setLocalPosition(restPosition_ + *p);
    if (auto s = scaleAt(time_)) t.setLocalScale(*s);
    if (auto a = alphaAt(time_)) object().sendMessage("SetAlpha", std::any(*a));
}

void FieldCodec<AnimatorKey>::read(const Json& j, AnimatorKey& out, FieldContext& c) {
    if (!j.is_object()) throw FieldError("expected an animation key {\"time\": …}, found " + jsonTypeName(j));
    // Filled apart from out, which stays untouched if anything throws.
    AnimatorKey k;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& name = it.key();
        try {
            if (name == "time") {
                FieldCodec<float>::read(*it, k.time, c);
                if (!std::isfinite(k.time) || k.time < 0) throw FieldError("must be 0 or more");
            } else if (name == "position") {
                Vec3 v;
                FieldCodec<Vec3>::read(*it, v, c);
                k.position = v;
            } else if (name == "scale") {
                Vec3 v;
                FieldCodec<Vec3>::read(*it, v, c);
                k.scale = v;
            } else if (name == "alpha") {
                float a = 1;
                FieldCodec<float>::read(*it, a, c);
                k.alpha = a;
            } else {
                throw FieldError("unknown; a key has time, position, scale and alpha");
            }
        } catch (const FieldError& e) {
            throw FieldError("\"" + name + "\": " + e.what());
        }
    }
    if (!j.contains("time")) throw FieldError("an animation key needs \"time\"");
    out = k;
}

Json FieldCodec<AnimatorKey>::write(const AnimatorKey& k) {
    Json j = Json::object();
    j["time"] = k.time;
    // Empty channels are left out, so reading the key back leaves them empty too.
    if (k.position) j["position"] = FieldCodec<Vec3>::write(*k.position);
    if (k.scale) j["scale"] = FieldCodec<Vec3>::write(*k.scale);
    if (k.alpha) j["alpha"] = *k.alpha;
    return j;
}

}  // namespace kestrel
