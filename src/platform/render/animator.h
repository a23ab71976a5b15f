#pragma once
// Plays a keyed animation of position, scale and alpha on its object (UI panels
// popping in, markers pulsing, props bobbing).
//
// Keys are data: {"time": 0.25, "position": [0, 20, 0], "scale": [1.1, 1.1, 1], "alpha": 1}.
// A key may leave out any channel; a channel is animated only when some key
// gives it, and is interpolated linearly between the keys that give it (held
// before the first and after the last). Positions are offsets from the object's
// local position when the animator first played, so one animation serves panels
// anywhere; scales are absolute local scales; alpha goes to the object's
// components as the message "SetAlpha" (float), which renderers and widgets take.
//
// Enabling the animator starts the animation from time 0; disabling it stops it
// where it is. With `loop` it wraps at the last key's time. Hidden with a panel around
// it and shown again, it starts over too, unless `replayWhenShown` is off: then it goes
// on where it was (one that had finished stays finished), as a hint that popped in and
// out must not pop in again after a pause.

#include "platform/core/component.h"
#include "platform/core/field_codec.h"
#include "platform/core/math.h"

#include <optional>
#include <vector>

namespace kestrel {

struct AnimatorKey {
    float time = 0;  // seconds from the start
    std::optional<Vec3> position;
    std::optional<Vec3> scale;
    std::optional<float> alpha;
};

class Animator : public Component {
public:
    std::vector<AnimatorKey> keys;
    bool loop = false;
    float speed = 1.0f;            // playback rate, 0 or more (0 holds the pose)
    bool unscaledTime = false;     // true: plays on while the game is paused (menus)
    bool replayWhenShown = true;   // see above

    // Restarts from time 0.
    void Play();
    void Stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }
    // Last key's time.
    float length() const;

    // The pose at animation time t (what update applies). Channels no key gives
    // come back empty.
    std::optional<Vec3> positionAt(float t) const;
    std::optional<Vec3> scaleAt(float t) const;
    std::optional<float> alphaAt(float t) const;

    Animator() = default;
    Animator(const Animator& o)
        : Component(o), keys(o.keys), loop(o.loop), speed(o.speed), unscaledTime(o.unscaledTime),
          replayWhenShown(o.replayWhenShown) {}
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void apply();

    float time_ = 0;
    bool playing_ = false;
    bool hasRest_ = false;
    bool hiddenByParent_ = false;  // off because a parent was hidden (still enabled, own object shown)
    bool wasPlaying_ = false;
    Vec3 restPosition_{0, 0, 0};
};

template <>
struct FieldCodec<AnimatorKey> {
    static void read(const Json& j, AnimatorKey& out, FieldContext& c);
    static Json write(const AnimatorKey& k);
};

}  // namespace kestrel
