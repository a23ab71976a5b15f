/*
 * Plays clips as voices in one process-wide mixer, whose lock guards the changes made by the game
 * and by the audio device's thread. A source or a one-shot starts a voice, gets an id, and uses
 * that id to place, scale or stop it; each play is also logged as a record. Voices move forward in
 * one of two ways: mix() when a device pulls samples, or advanceNull() by the unscaled clock when
 * none is open. Both drop finished one-shots, and both hold every position while any of the three
 * pauses is set.
 */
#include "platform/audio/audio.h"

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kestrel {

namespace {
// Scales by 32767 while sample() divides by 32768, so 1.0 comes back as about 0.99997 and neither
// end can overflow 16 bits.
int16_t toPcm(float v) {
    if (!(v == v)) return 0;  // NaN: silence, not a click
    return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}
}  // namespace

// A rate or channel count of zero or less becomes 44100 or 1, so later divisions are defined.
// Seven samples in two channels give 3 frames, and the seventh sample is dropped.
AudioClip::AudioClip(int sampleRate, int channels, std::vector<int16_t> pcm)
    : rate_(sampleRate > 0 ? sampleRate : 44100), channels_(channels > 0 ? channels : 1), pcm_(std::move(pcm)) {
    frames_ = static_cast<int64_t>(pcm_.size()) / channels_;
    pcm_.resize(static_cast<size_t>(frames_) * channels_);  // drop a partial last frame
    pcm_.shrink_to_fit();
}

// The frame count is set with no samples behind it, which is enough for advanceNull() to time a
// voice; only sample() or pcm() runs the maker.
std::shared_ptr<AudioClip> AudioClip::deferred(int sampleRate, int channels, int64_t frames, Maker make) {
    auto c = std::make_shared<AudioClip>(sampleRate, channels, std::vector<int16_t>{});
    c->frames_ = std::max<int64_t>(frames, 0);
    c->make_ = std::move(make);
    return c;
}

void AudioClip::makeNow() const {
    // The maker is moved out before it runs, so it runs at most once, whatever it returns, and
    // whatever it captured is released afterwards.
    Maker make = std::move(make_);
    make_ = nullptr;
    std::shared_ptr<AudioClip> made = make ? make() : nullptr;
    if (made && made->rate_ == rate_ && made->channels_ == channels_ && made->frames() == frames_) {
        pcm_ = std::move(made->pcm_);
        return;
    }
    Log::error(fmt::format("A sound of {} frames was made with {}: it plays as silence", frames_,
                           made ? made->frames() : 0));
    // Fills the promised length with zeros, because sample() checks its index against frames_ and
    // not against the vector's size.
    pcm_.assign(static_cast<size_t>(frames_) * channels_, 0);
}

AudioClip::AudioClip(int sampleRate, int channels, const std::vector<float>& samples)
    : AudioClip(sampleRate, channels, [&samples] {
          std::vector<int16_t> pcm(samples.size());
          std::transform(samples.begin(), samples.end(), pcm.begin(), toPcm);
          return pcm;
      }()) {}

std::shared_ptr<AudioClip> AudioClip::fromS16(int sampleRate, int channels, const std::vector<int16_t>& s) {
    return std::make_shared<AudioClip>(sampleRate, channels, s);
}

float AudioClip::sample(int64_t frame, int channel) const {
    // Checked before the maker runs, so a read out of range costs nothing and gives silence.
    if (frame < 0 || frame >= frames()) return 0;
    if (make_) makeNow();
    // A mono clip asked for channel 1 gives channel 0, which is how it reaches both ears in mix().
    int c = std::min(channel, channels_ - 1);
    return pcm_[static_cast<size_t>(frame * channels_ + c)] * (1.0f / 32768.0f);
}

namespace {

// One playing instance of a clip. It shares ownership, so the clip outlives a caller that lets go
// of it. The position is fractional because clip and output rates may differ.
struct Voice {
    uint64_t id;
    std::shared_ptr<AudioClip> clip;
    double pos = 0;  // frames of the clip
    float volume = 1;
    bool loop = false;
    Vec3 at{0, 0, 0};
    float spatial = 0;  // 0..1
    bool music = false;
};

struct Mixer {
    std::recursive_mutex m;
    std::vector<Voice> voices;
    std::vector<PlayRecord> plays;
    bool paused = false, focusPaused = false, overlayPaused = false;
    float volume = 1;
    float musicVolume = 1, effectsVolume = 1;
    Vec3 listener{0, 0, 0};
    SDL_AudioDeviceID dev = 0;
    int rate = 48000;
    // Negative until the clock has been read once; the first advance then counts no time.
    int64_t lastMicros = -1;
    // Ids start at 1, so 0 can mean "no voice" throughout.
    uint64_t nextId = 1;
    bool sdlAudio = false;
};

Mixer& mx() {
    static Mixer m;
    return m;
}

bool silent(const Mixer& m) { return m.paused || m.focusPaused || m.overlayPaused; }

// Advances the voices with no device by the unscaled clock; the lock is held.
void advanceNull(Mixer& m) {
    // With a device open, mix() moves the positions; advancing here as well would play everything
    // at double speed.
    if (m.dev) return;
    int64_t now = Time::unscaledTimeMicros();
    int64_t dt = m.lastMicros < 0 || now < m.lastMicros ? 0 : now - m.lastMicros;
    // Stored before the pause check, so paused time is thrown away and not caught up on resuming.
    m.lastMicros = now;
    if (dt == 0 || silent(m)) return;
    for (auto& v : m.voices) {
        double frames = double(v.clip->frames());
        v.pos += dt * 1e-6 * v.clip->sampleRate();
        // A loop keeps its overshoot: 2.5 lengths in, it stands at half. A one-shot is pinned to
        // its end, where the erase below finds it.
        if (v.pos >= frames) v.pos = v.loop && frames > 0 ? std::fmod(v.pos, frames) : frames;
    }
    std::erase_if(m.voices, [](const Voice& v) { return !v.loop && v.pos >= double(v.clip->frames()); });
}

void SDLCALL deviceCallback(void*, Uint8* stream, int len) {
    // A stereo float frame is 8 bytes, so a buffer of 8192 bytes asks for 1024 frames.
    Audio::mix(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)), mx().rate);
}

}  // namespace

void Audio::mix(float* out, int frames, int rate) {
    Mixer& m = mx();
    // Cleared before the early return, so a paused mixer hands the device silence and not stale
    // memory.
    std::fill(out, out + frames * 2, 0.0f);
    std::lock_guard lock(m.m);
    if (silent(m) || rate <= 0) return;
    for (auto& v : m.voices) {
        const AudioClip& c = *v.clip;
        // Clip frames per output frame: a 24000 Hz clip on a 48000 Hz device moves 0.5 a step, and
        // the fraction blends neighbouring frames.
        double step = double(c.sampleRate()) / rate;
        int64_t n = c.frames();
        float near = Audio::distanceGain(glm::length(v.at - m.listener));
        // The blend runs from no fading at 0 to full fading at 1: at 2 m the distance gain is 0.5,
        // so a blend of 0.5 gives 0.75.
        float g = v.volume * m.volume * (v.music ? m.musicVolume : m.effectsVolume) * (1 - v.spatial + v.spatial * near) *
                  kHeadroom;
        for (int i = 0; i < frames && n > 0; ++i) {
            if (v.pos >= double(n)) {
                if (!v.loop) break;
                v.pos = std::fmod(v.pos, double(n));
            }
            int64_t f0 = static_cast<int64_t>(v.pos);
            float t = float(v.pos - double(f0));
            // Past the last frame a loop blends into its first frame, which avoids a click at the
            // seam; a one-shot holds its last.
            int64_t f1 = f0 + 1 < n ? f0 + 1 : (v.loop ? 0 : f0);
            for (int ch = 0; ch < 2; ++ch) {
                float s = c.sample(f0, ch) * (1 - t) + c.sample(f1, ch) * t;
                out[i * 2 + ch] += s * g;
            }
            v.pos += step;
        }
    }
    std::erase_if(m.voices, [](const Voice& v) { return !v.loop && v.pos >= double(v.clip->frames()); });
    // The limiter works on the finished sum, since voices that are quiet enough alone can exceed
    // full scale together.
    for (int i = 0; i < frames * 2; ++i) out[i] = limit(out[i]);
}

// With the knee at 0.8, an input of 1.0 gives t = 1 and an output of 0.9; 1.4 gives t = 3 and
// 0.95.
float Audio::limit(float x) {
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    // Slope 1 at the knee, full scale only at infinity (t / (1 + t) rather than tanh, which
    // reaches 1.0f in float for a sum a few times full scale).
    const float room = 1 - kKnee;
    const float t = (a - kKnee) / room;
    return std::copysign(std::min(kKnee + room * t / (1 + t), 0.9999f), x);
}

uint64_t Audio::startVoice(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    // Returns 0 for a null or empty clip; the other voice calls accept that id and do nothing.
    if (!clip || clip->frames() == 0) return 0;
    Mixer& m = mx();
    std::lock_guard lock(m.m);
    // Brings the clock up to date before adding the voice, or the new one would be charged for
    // time that passed before it started.
    advanceNull(m);
    uint64_t id = m.nextId++;
    m.voices.push_back({id, clip, 0, std::clamp(volume, 0.0f, 1.0f), loop});
    return id;
}

void Audio::stopVoice(uint64_t id) {
    if (!id) return;
    std::lock_guard lock(mx().m);
    std::erase_if(mx().voices, [id](const Voice& v) { return v.id == id; });
}

bool Audio::voicePlaying(uint64_t id) {
    if (!id) return false;
    Mixer& m = mx();
    std::lock_guard lock(m.m);
    // Finished voices are removed first, so with no device the answer is right even between
    // frames.
    advanceNull(m);
    for (auto& v : m.voices)
        if (v.id == id) return true;
    return false;
}

void Audio::setVoiceVolume(uint64_t id, float volume) {
    std::lock_guard lock(mx().m);
    for (auto& v : mx().voices)
        if (v.id == id) v.volume = std::clamp(volume, 0.0f, 1.0f);
}

void Audio::setVoicePlace(uint64_t id, Vec3 position, float spatialBlend) {
    std::lock_guard lock(mx().m);
    for (auto& v : mx().voices)
        if (v.id == id) {
            v.at = position;
            v.spatial = std::clamp(spatialBlend, 0.0f, 1.0f);
        }
}

void Audio::setListenerPosition(Vec3 p) {
    std::lock_guard lock(mx().m);
    mx().listener = p;
}

Vec3 Audio::listenerPosition() {
    std::lock_guard lock(mx().m);
    return mx().listener;
}

float Audio::distanceGain(float d) {
    // Written as a negation so that NaN also gets full gain. Beyond 1 m, 10 m gives 0.1, and
    // anything from 500 m on gives 0.002.
    if (!(d > kMinDistance)) return 1.0f;
    return kMinDistance / std::min(d, kMaxDistance);
}

namespace {
constexpr size_t kMaxPlayRecords = 4096;
}  // namespace

void Audio::record(PlayRecord r) {
    std::lock_guard lock(mx().m);
    // Filled in here, overriding whatever the caller set.
    r.whilePaused = silent(mx());
    // A long run plays many shots: keep the most recent few thousand (tests read the last
    // few; a soak's memory must not grow by a record a shot).
    if (mx().plays.size() >= kMaxPlayRecords)
        mx().plays.erase(mx().plays.begin(), mx().plays.begin() + kMaxPlayRecords / 2);
    mx().plays.push_back(std::move(r));
}

void Audio::stopAll() {
    std::lock_guard lock(mx().m);
    mx().voices.clear();
}

void Audio::PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vec3 position, float volume) {
    if (!clip) return;
    // An empty clip yields id 0 and no voice, yet the play is still recorded below.
    setVoicePlace(startVoice(clip, volume, false), position, 1.0f);
    PlayRecord r;
    r.clip = Assets::nameOf(clip.get());
    r.time = Time::time();
    r.volume = volume;
    r.position = position;
    r.atPoint = true;
    record(std::move(r));
}

bool Audio::paused() { return mx().paused; }
bool Audio::focusPaused() { return mx().focusPaused; }

void Audio::setPaused(bool on) {
    std::lock_guard lock(mx().m);
    advanceNull(mx());  // the time before the pause still counts
    mx().paused = on;
}

void Audio::setFocusPaused(bool on) {
    std::lock_guard lock(mx().m);
    advanceNull(mx());
    mx().focusPaused = on;
}

bool Audio::overlayPaused() { return mx().overlayPaused; }
void Audio::setOverlayPaused(bool on) {
    std::lock_guard lock(mx().m);
    advanceNull(mx());
    mx().overlayPaused = on;
}

float Audio::volume() { return mx().volume; }
void Audio::setVolume(float v) {
    std::lock_guard lock(mx().m);
    // NaN or infinity falls back to full volume, as clamp would let NaN through into every sample.
    mx().volume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}

namespace {
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }
}  // namespace

float Audio::musicVolume() { return mx().musicVolume; }
void Audio::setMusicVolume(float v) {
    std::lock_guard lock(mx().m);
    mx().musicVolume = unit(v);
}
float Audio::effectsVolume() { return mx().effectsVolume; }
void Audio::setEffectsVolume(float v) {
    std::lock_guard lock(mx().m);
    mx().effectsVolume = unit(v);
}
void Audio::setVoiceMusic(uint64_t id, bool music) {
    std::lock_guard lock(mx().m);
    for (auto& v : mx().voices)
        if (v.id == id) v.music = music;
}

// This is the live list, not a copy: later plays and clearPlays() change it, and iterators into it
// may become invalid.
const std::vector<PlayRecord>& Audio::plays() { return mx().plays; }
void Audio::clearPlays() {
    std::lock_guard lock(mx().m);
    mx().plays.clear();
}

int Audio::activeVoices() {
    std::lock_guard lock(mx().m);
    advanceNull(mx());
    return static_cast<int>(mx().voices.size());
}

bool Audio::openDevice() {
    Mixer& m = mx();
    if (m.dev) return true;
    if (!m.sdlAudio) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::info(fmt::format("audio: no audio system ({}); sounds are recorded, not heard", SDL_GetError()));
            return false;
        }
        m.sdlAudio = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // ~21 ms at 48 kHz: low enough latency for gun shots
    want.callback = deviceCallback;
    // The last argument allows no changes, so SDL converts to the requested format and the
    // callback can rely on stereo floats.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!dev) {
        Log::info(fmt::format("audio: no audio device ({}); sounds are recorded, not heard", SDL_GetError()));
        return false;
    }
    {
        std::lock_guard lock(m.m);
        // Must come before dev is set: it credits the time played without a device, and afterwards
        // advanceNull() returns at once.
        advanceNull(m);
        m.rate = have.freq;
        m.dev = dev;
    }
    // SDL opens devices paused, so the callback first runs here, with the rate already in place.
    SDL_PauseAudioDevice(dev, 0);
    return true;
}

void Audio::closeDevice() {
    Mixer& m = mx();
    if (m.dev) {
        // Closed without holding the lock: SDL waits for a running callback, and that callback
        // needs the lock in mix(), so holding it would deadlock.
        SDL_CloseAudioDevice(m.dev);
        std::lock_guard lock(m.m);
        m.dev = 0;
        // Restarts the clock for the null device, so the time the device already played is not
        // counted twice.
        m.lastMicros = Time::unscaledTimeMicros();
    }
    if (m.sdlAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m.sdlAudio = false;
    }
}

bool Audio::deviceOpen() { return mx().dev != 0; }

void Audio::handleEvent(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT) {
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) setFocusPaused(true);
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) setFocusPaused(false);
    } else if (e.type == SDL_APP_WILLENTERBACKGROUND) {
        setFocusPaused(true);
    } else if (e.type == SDL_APP_DIDENTERFOREGROUND) {
        setFocusPaused(false);
    }
}

AudioSystem::AudioSystem(bool headless) {
    if (!headless) Audio::openDevice();
}

AudioSystem::~AudioSystem() {
    // The device goes first, so no callback is running when the voices are cleared.
    Audio::closeDevice();
    Audio::stopAll();
}

void AudioSystem::beginFrame() {
    std::lock_guard lock(mx().m);
    advanceNull(mx());
}

void AudioSource::Play() {
    // Play restarts: the source tracks one voice id, and overwriting it without stopping would
    // leave a loop nobody can stop.
    Stop();
    if (!clip) {
        // Once per source: a game may call Play every frame.
        if (!toldNoClip_) Log::error(fmt::format("{}: AudioSource has no clip to play", object().path()));
        toldNoClip_ = true;
        return;
    }
    // A muted source still starts a voice, at volume 0, so unmuting brings it in mid-clip through
    // update().
    voice_ = Audio::startVoice(clip, mute ? 0.0f : volume, loop);
    Audio::setVoicePlace(voice_, transform().position(), spatialBlend);
    if (music) Audio::setVoiceMusic(voice_, true);
    PlayRecord r;
    r.clip = Assets::nameOf(clip.get());
    r.time = Time::time();
    r.volume = volume;
    r.position = transform().position();
    r.loop = loop;
    r.source = object().path();
    Audio::record(std::move(r));
}

void AudioSource::Stop() {
    Audio::stopVoice(voice_);
    voice_ = 0;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
    if (!c) return;
    // The id is not kept, so one-shots overlap freely, and Stop(), isPlaying() and later volume
    // changes do not reach them.
    Audio::setVoicePlace(Audio::startVoice(c, mute ? 0.0f : volume * volumeScale, false), transform().position(),
                         spatialBlend);
    PlayRecord r;
    r.clip = Assets::nameOf(c.get());
    r.time = Time::time();
    r.volume = volume * volumeScale;
    r.position = transform().position();
    r.source = object().path();
    Audio::record(std::move(r));
}

bool AudioSource::isPlaying() const { return Audio::voicePlaying(voice_); }

void AudioSource::onEnable() {
    // Uses the flag left by the last onDisable(), so it must be read before the reset below.
    const bool shownAgain = !replayWhenShown && hiddenByParent_;
    hiddenByParent_ = false;
    if (playOnAwake && clip && !shownAgain) Play();
}

void AudioSource::onDisable() {
    // If the component and its own object are both still switched on, the cause is taken to be a
    // parent being hidden.
    hiddenByParent_ = enabled() && object().activeSelf();
    Stop();
}

void AudioSource::update() {
    if (!voice_) return;
    Audio::setVoiceVolume(voice_, mute ? 0.0f : volume);
    // A voice with no blend ignores distance, so its position need not be followed.
    if (spatialBlend > 0) Audio::setVoicePlace(voice_, transform().position(), spatialBlend);
}

void registerAudioComponents() {
    ComponentRegistry::add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("loop", &AudioSource::loop)
        .field("volume", &AudioSource::volume)
        .field("mute", &AudioSource::mute)
        .field("spatialBlend", &AudioSource::spatialBlend)
        .field("music", &AudioSource::music)
        .field("replayWhenShown", &AudioSource::replayWhenShown)
        .op("Play", &AudioSource::Play)
        .op("Stop", &AudioSource::Stop);
}

}  // namespace kestrel
