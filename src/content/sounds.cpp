#include "content/sounds.h"
#include "content/pending_assets.h"

#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/math.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <memory>

namespace kestrel {

namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 2.0f * math::kPi;

struct Noise {
    uint32_t s;
    explicit Noise(uint32_t seed) : s(seed) {}
    float next() {  // -1..1, xorshift32
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (s / 4294967295.0f) * 2 - 1;
    }
};

size_t framesOf(float seconds) { return static_cast<size_t>(seconds * kRate); }
std::vector<float> buffer(float seconds) { return std::vector<float>(framesOf(seconds), 0.0f); }

// One-pole low-pass; `cut` 0..1 of the way per sample.
struct LowPass {
    float y = 0;
    float operator()(float x, float cut) { return y += (x - y) * cut; }
};

void normalise(std::vector<float>& v, float peak) {
    float m = 0;
    for (float x : v) m = std::max(m, std::fabs(x));
    if (m > 0)
        for (float& x : v) x *= peak / m;
}

std::shared_ptr<AudioClip> gunShot() {
    auto v = buffer(0.14f);
    Noise n(11);
    LowPass lp;
    for (size_t i = 0; i < v.size(); ++i) {
        float t = float(i) / kRate;
        float env = std::exp(-t * 38);
        float thump = std::sin(kTwoPi * (110 - 300 * t) * t) * std::exp(-t * 30);
        v[i] = lp(n.next(), 0.5f) * env + 0.6f * thump;
    }
    normalise(v, 0.9f);
    return std::make_shared<AudioClip>(kRate, 1, std::move(v));
}

std::shared_ptr<AudioClip> missileLaunch() {
    auto v = buffer(1.3f);
    Noise n(23);
    LowPass lp;
    for (size_t i = 0; i < v.size(); ++i) {
        float t = float(i) / kRate;
        float attack = math::clamp01(t / 0.05f), env = attack * std::exp(-t * 2.2f);
        float cut = 0.05f + 0.35f * math::clamp01(t / 0.8f);  // the whoosh brightens as it leaves
        v[i] = lp(n.next(), cut) * env + 0.2f * std::sin(kTwoPi * (180 + 240 * t) * t) * env;
    }
    normalise(v, 0.8f);
    return std::make_shared<AudioClip>(kRate, 1, std::move(v));
}

std::shared_ptr<AudioClip> explosion() {
    auto v = buffer(1.8f);
    Noise n(37);
    LowPass a, b;
    for (size_t i = 0; i < v.size(); ++i) {
        float t = float(i) / kRate;
        float env = std::exp(-t * 2.8f) * math::clamp01(t / 0.01f);
        float rumble = b(a(n.next(), 0.08f), 0.15f);
        v[i] = rumble * env + 0.4f * std::sin(kTwoPi * 45 * t) * std::exp(-t * 4);
    }
    normalise(v, 0.95f);
    return std::make_shared<AudioClip>(kRate, 1, std::move(v));
}

std::shared_ptr<AudioClip> hit() {
    auto v = buffer(0.16f);
    Noise n(41);
    for (size_t i = 0; i < v.size(); ++i) {
        float t = float(i) / kRate;
        float env = std::exp(-t * 40);
        v[i] = (0.6f * std::sin(kTwoPi * 1450 * t) + 0.4f * std::sin(kTwoPi * 2230 * t) + 0.3f * n.next()) * env;
    }
    normalise(v, 0.8f);
    return std::make_shared<AudioClip>(kRate, 1, std::move(v));
}

// Short mechanical clicks at the given times (s) and pitches (Hz).
std::shared_ptr<AudioClip> clicks(float length, std::vector<std::pair<float, float>> at, uint32_t seed) {
    auto v = buffer(length);
    Noise n(seed);
    for (auto [t0, f] : at)
        for (size_t i = size_t(t0 * kRate); i < v.size(); ++i) {
            float t = float(i) / kRate - t0;
            if (t > 0.06f) break;
            float env = std::exp(-t * 90);
            v[i] += (std::sin(kTwoPi * f * t) + 0.5f * n.next()) * env;
        }
    normalise(v, 0.7f);
    return std::make_shared<AudioClip>(kRate, 1, std::move(v));
}

std::shared_ptr<AudioClip> engineHum() {
    // Whole-number frequencies over a 2 s buffer: every partial completes whole
    // cycles, so the loop point is seamless.
    auto v = buffer(2.0f);
    for (size_t i = 0; i < v.size(); ++i) {
        float t = float(i) / kRate;
        float wobble = 1 + 0.15f * std::sin(kTwoPi * 3 * t);
        v[i] = (0.5f * std::sin(kTwoPi * 85 * t) + 0.3f * std::sin(kTwoPi * 170 * t) + 0.15f * std::sin(kTwoPi * 255 * t) +
                0.08f * std::sin(kTwoPi * 510 * t)) *
               wobble;
    }
    normalise(v, 0.5f);
    return std::make_shared<AudioClip>(kRate, 1, std::move(v));
}

std::shared_ptr<AudioClip> musicLoop() {
    // Four bars of 2 s: a minor progression as arpeggios over a bass note.
    auto v = buffer(8.0f);
    const float roots[4] = {110.0f, 87.31f, 130.81f, 98.0f};  // A2, F2, C3, G2
    const float third[4] = {1.1892f, 1.2599f, 1.2599f, 1.2599f};
    for (int bar = 0; bar < 4; ++bar) {
        float r = roots[bar];
        float notes[4] = {r * 2, r * 2 * third[bar], r * 3, r * 4};
        for (int step = 0; step < 8; ++step) {
            float f = notes[step % 4];
            size_t s0 = size_t((bar * 2.0f + step * 0.25f) * kRate);
            for (size_t i = 0; i < size_t(0.25f * kRate) && s0 + i < v.size(); ++i) {
                float t = float(i) / kRate;
                v[s0 + i] += 0.35f * std::sin(kTwoPi * f * t) * std::exp(-t * 6);
            }
        }
        size_t b0 = size_t(bar * 2.0f * kRate);
        for (size_t i = 0; i < size_t(2.0f * kRate) && b0 + i < v.size(); ++i) {
            float t = float(i) / kRate;
            float fade = math::clamp01(t / 0.02f) * math::clamp01((2.0f - t) / 0.05f);
            v[b0 + i] += 0.3f * std::sin(kTwoPi * r * t) * fade;
        }
    }
    normalise(v, 0.6f);
    return std::make_shared<AudioClip>(kRate, 1, std::move(v));
}

std::shared_ptr<AudioClip> killConfirm() {
    auto v = buffer(0.42f);
    for (size_t i = 0; i < v.size(); ++i) {
        const float t = float(i) / kRate;
        // The thump: a falling low tone in the first 0.15 s.
        const float thump = std::sin(kTwoPi * (120 - 200 * t) * t) * std::exp(-t * 22);
        // The pair: 988 Hz then 1319 Hz, each with a soft attack and a ringing tail.
        auto note = [t](float start, float f) {
            const float u = t - start;
            if (u < 0) return 0.0f;
            return (std::sin(kTwoPi * f * u) + 0.25f * std::sin(kTwoPi * 2 * f * u)) * math::clamp01(u / 0.006f) *
                   std::exp(-u * 9);
        };
        v[i] = 0.8f * thump + 0.55f * note(0.02f, 988) + 0.6f * note(0.11f, 1319);
    }
    normalise(v, 0.7f);
    return std::make_shared<AudioClip>(kRate, 1, std::move(v));
}

// A cue of n tones lasts this long.
float cueSeconds(size_t tones) { return 0.18f * static_cast<float>(tones) + 0.05f; }

std::shared_ptr<AudioClip> voiceCue(std::vector<float> tones) {
    auto v = buffer(cueSeconds(tones.size()));
    for (size_t k = 0; k < tones.size(); ++k) {
        size_t s0 = size_t(k * 0.18f * kRate);
        for (size_t i = 0; i < size_t(0.15f * kRate); ++i) {
            float t = float(i) / kRate;
            float env = math::clamp01(t / 0.01f) * math::clamp01((0.15f - t) / 0.02f);
            v[s0 + i] += env * (std::sin(kTwoPi * tones[k] * t) + 0.3f * std::sin(kTwoPi * tones[k] * 2 * t));
        }
    }
    normalise(v, 0.7f);
    return std::make_shared<AudioClip>(kRate, 1, std::move(v));
}

using Maker = GeneratedAssets<AudioClip>::Maker;

bool g_madeOnUse = false;

// Every sound with its length in seconds: the length its maker makes it at (the
// generated-assets test holds the two together).
struct Sound {
    const char* name;
    float seconds;
    std::function<std::shared_ptr<AudioClip>()> make;
};

std::vector<Sound> sounds() {
    return {
        {"gun_shot", 0.14f, gunShot},
        {"missile_launch", 1.3f, missileLaunch},
        {"explosion", 1.8f, explosion},
        {"hit", 0.16f, hit},
        {"reload_start", 0.3f, [] { return clicks(0.3f, {{0.0f, 900}, {0.14f, 700}}, 51); }},
        {"reload_end", 0.25f, [] { return clicks(0.25f, {{0.0f, 600}, {0.08f, 1200}}, 53); }},
        {"button_click", 0.06f, [] { return clicks(0.06f, {{0.0f, 2000}}, 57); }},
        {"engine_hum", 2.0f, engineHum},
        {"music_loop", 8.0f, musicLoop},
        {"voice_cue_1", cueSeconds(2), [] { return voiceCue({660, 880}); }},
        {"voice_cue_2", cueSeconds(2), [] { return voiceCue({880, 660}); }},
        {"voice_cue_3", cueSeconds(3), [] { return voiceCue({523, 659, 784}); }},
        {"voice_cue_4", cueSeconds(3), [] { return voiceCue({784, 784, 523}); }},
        // A missile lock: two short high beeps.
        {"lock_tone", cueSeconds(2), [] { return voiceCue({1760, 1760}); }},
        // An enemy missile homing on the jet: a hard high-low pair, repeated while it lasts.
        {"missile_warning", cueSeconds(2), [] { return voiceCue({1320, 990}); }},
        // A kill confirmed: a short bright rising pair over a low thump, apart from the blast.
        {"kill_confirm", 0.42f, killConfirm},
        // Health below a quarter: one low, insistent beep.
        {"low_health", cueSeconds(1), [] { return voiceCue({440}); }},
    };
}

// Made once, into the batch that keeps them (see generated()). Where no sound device
// plays them (headless), each is made the first time its samples are read: the run's
// voices advance for a clip's length without reading it.
std::vector<Maker> makers() {
    std::vector<Maker> out;
    for (Sound& s : sounds()) {
        if (!g_madeOnUse) {
            out.emplace_back(s.name, std::move(s.make));
            continue;
        }
        const auto frames = static_cast<int64_t>(framesOf(s.seconds));
        out.emplace_back(s.name, [frames, make = std::move(s.make)] { return AudioClip::deferred(kRate, 1, frames, make); });
    }
    return out;
}

GeneratedAssets<AudioClip>& generated() {
    static GeneratedAssets<AudioClip> g(makers());
    return g;
}

}  // namespace

void startSoundGeneration() { generated().start(); }

void makeSoundsOnUse(bool onUse) { g_madeOnUse = onUse; }

std::vector<std::pair<std::string, float>> soundLengths() {
    std::vector<std::pair<std::string, float>> out;
    for (const Sound& s : sounds()) out.emplace_back(s.name, s.seconds);
    return out;
}

std::vector<std::string> registerGeneratedSounds() {
    return generated().registerAll([](const std::string& name, std::shared_ptr<AudioClip> a) { Assets::put<AudioClip>(name, std::move(a)); });
}

}  // namespace kestrel
