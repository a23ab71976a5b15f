#pragma once
// Sound: clips, sources on scene objects, one-shots at a world point, a global
// pause and a global volume.
//
// The mixer runs on the audio device's thread (SDL's callback) when a device is
// open; with none (headless runs, tests, a machine with no sound card) a null
// device advances the same voices by the clock instead, so a clip still "plays"
// for its length. Every play is recorded either way: tests and the headless log
// read Audio::plays().
//
// Three pauses: the game's (Audio::setPaused, the pause menus), the window's
// (focus lost) and a full-screen overlay's (an advertisement showing). Each is
// set and cleared by its own owner; sound is heard only when none holds.
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace kestrel {

class AudioClip {
public:
    static constexpr const char* kAssetKind = "audio clip";

    // Interleaved samples in -1..1 (outside is clipped). Kept as 16-bit PCM: half the
    // memory of floats, and 96 dB of range, past what a game's sounds need; the mixer
    // still works in float.
    AudioClip(int sampleRate, int channels, const std::vector<float>& samples);
    AudioClip(int sampleRate, int channels, std::vector<int16_t> pcm);
    static std::shared_ptr<AudioClip> fromS16(int sampleRate, int channels, const std::vector<int16_t>& samples);
    // A clip of known shape whose samples `make` gives the first time they are read. For
    // runs with no sound device (headless: voices only advance for a clip's length), and
    // never shared with a mixer thread. A made clip of another shape reads as silence.
    using Maker = std::function<std::shared_ptr<AudioClip>()>;
    static std::shared_ptr<AudioClip> deferred(int sampleRate, int channels, int64_t frames, Maker make);

    int sampleRate() const { return rate_; }
    int channels() const { return channels_; }
    int64_t frames() const { return frames_; }
    float length() const { return rate_ > 0 ? float(frames()) / float(rate_) : 0.0f; }
    // Interleaved; full scale is 32768.
    const std::vector<int16_t>& pcm() const {
        if (make_) makeNow();
        return pcm_;
    }
    // One channel of one frame in -1..1; channel past the clip's count reads the last one.
    float sample(int64_t frame, int channel) const;
    bool samplesMade() const { return !make_; }

private:
    void makeNow() const;

    int rate_;
    int channels_;
    mutable std::vector<int16_t> pcm_;
    int64_t frames_ = 0;
    mutable Maker make_;
};

struct PlayRecord {
    std::string clip;       // asset name, "" for an unnamed clip
    double time = 0;        // scaled game time of the call
    float volume = 1;       // the source's volume times the one-shot scale (before the global volume)
    Vec3 position{0, 0, 0};
    bool atPoint = false;   // PlayClipAtPoint rather than a source
    bool loop = false;
    std::string source;     // path of the source's object, "" for a one-shot at a point
    bool whilePaused = false;
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool playOnAwake = true;
    bool loop = false;
    float volume = 1;  // 0..1
    bool mute = false;
    // 0: heard the same everywhere (music, the player's own jet); 1: fades with the
    // distance from the listener like a one-shot at a point.
    float spatialBlend = 0;
    // Music: the player's music volume applies, not the effects volume.
    bool music = false;
    // Off: hidden with a panel around it and shown again, it does not play on awake again
    // (a hint's click heard once); enabling it, or showing its own object, still does.
    bool replayWhenShown = true;

    void Play();
    void Stop();
    void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1.0f);
    bool isPlaying() const;

    void onEnable() override;  // plays when playOnAwake is set
    void onDisable() override;
    void update() override;  // volume and mute changes reach the playing voice

private:
    uint64_t voice_ = 0;
    bool toldNoClip_ = false;
    bool hiddenByParent_ = false;
};

class Audio {
public:
    static void PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vec3 position, float volume = 1.0f);

    static bool paused();
    static void setPaused(bool on);
    static bool focusPaused();
    static void setFocusPaused(bool on);
    static bool overlayPaused();
    static void setOverlayPaused(bool on);
    // 0..1, applied to everything (the menu's music button sets it to 0 or 1 for the run).
    static float volume();
    static void setVolume(float v);
    // 0..1, the player's music and effects volumes (stored by the settings), under volume():
    // a voice of a source marked as music takes the first, every other voice the second.
    static float musicVolume();
    static void setMusicVolume(float v);
    static float effectsVolume();
    static void setEffectsVolume(float v);
    static void setVoiceMusic(uint64_t id, bool music);

    // Headroom: the voices' sum is scaled by kHeadroom, and what still passes kKnee is
    // bent smoothly towards full scale, never reaching it: a few explosions at once no
    // longer clip at +-1. Below kKnee / kHeadroom of the sum the mix stays linear.
    static constexpr float kHeadroom = 0.7f;
    static constexpr float kKnee = 0.8f;
    static float limit(float x);

    // Where the ears are (the enabled AudioListener's camera moves it each frame).
    // Sounds at a point fade as 1 / distance beyond 1 m, and no further past 500 m.
    static void setListenerPosition(Vec3 p);
    static Vec3 listenerPosition();
    static constexpr float kMinDistance = 1.0f;
    static constexpr float kMaxDistance = 500.0f;
    static float distanceGain(float distance);

    static const std::vector<PlayRecord>& plays();
    static void clearPlays();
    // Voices sounding (or waiting out a pause) now.
    static int activeVoices();

    // Opens the SDL audio device; false (and the null device stays) when there is none.
    static bool openDevice();
    static void closeDevice();
    static bool deviceOpen();

    // Window focus: pause while away. Safe to call with any event.
    static void handleEvent(const SDL_Event& e);

    // Mixes `frames` stereo frames at `rate` into `out` (what the device callback does).
    static void mix(float* out, int frames, int rate);

    // Low-level voice control (sources use these).
    static uint64_t startVoice(const std::shared_ptr<AudioClip>& clip, float volume, bool loop);
    static void stopVoice(uint64_t id);
    static bool voicePlaying(uint64_t id);
    static void setVoiceVolume(uint64_t id, float volume);
    static void setVoicePlace(uint64_t id, Vec3 position, float spatialBlend);
    static void record(PlayRecord r);
    static void stopAll();
};

// The audio part of the frame: opens the device unless headless, advances the
// null device. The game un-pauses in its scenes' start, not here.
class AudioSystem : public Subsystem {
public:
    explicit AudioSystem(bool headless);
    ~AudioSystem() override;
    void beginFrame() override;
};

void registerAudioComponents();

}  // namespace kestrel
