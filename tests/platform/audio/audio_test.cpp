#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/registry.h"
#include "support/test_world.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerAudioComponents();
        Audio::clearPlays();
        Audio::stopAll();
        Audio::setPaused(false);
        Audio::setFocusPaused(false);
        Audio::setOverlayPaused(false);
        Audio::setVolume(1);
        Audio::setMusicVolume(1);
        Audio::setEffectsVolume(1);
        // 0.5 s of a constant level: easy to check mixing and lengths.
        shot = std::make_shared<AudioClip>(1000, 1, std::vector<float>(500, 0.5f));
        Assets::put<AudioClip>("test_shot", shot);
    }
    void TearDown() override {
        Audio::stopAll();
        Audio::setPaused(false);
    }
    TestWorld world;
    std::shared_ptr<AudioClip> shot;
};

TEST_F(AudioTest, PlaysAreRecordedWithClipTimeVolumeAndPlace) {
    world.step(5);  // 0.1 s
    SceneObject& gun = world.object("Gun");
    gun.transform().setPosition({1, 2, 3});
    auto& src = gun.addComponent<AudioSource>();
    src.playOnAwake = false;
    src.clip = shot;
    src.volume = 0.4f;
    src.Play();
    src.PlayOneShot(shot, 0.5f);
    Audio::PlayClipAtPoint(shot, {10, 0, -5}, 0.8f);
    const auto& p = Audio::plays();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].clip, "test_shot");
    EXPECT_NEAR(p[0].time, 0.1, 1e-9);
    EXPECT_FLOAT_EQ(p[0].volume, 0.4f);
    EXPECT_EQ(p[0].position, (Vec3{1, 2, 3}));
    EXPECT_EQ(p[0].source, "Gun");
    EXPECT_FLOAT_EQ(p[1].volume, 0.2f);
    EXPECT_TRUE(p[2].atPoint);
    EXPECT_EQ(p[2].position, (Vec3{10, 0, -5}));
    EXPECT_EQ(p[2].source, "");
}

TEST_F(AudioTest, NullDevicePlaysForTheClipLengthAndStandsStillWhilePaused) {
    auto& src = world.object("Src").addComponent<AudioSource>();
    src.playOnAwake = false;
    src.clip = shot;
    src.Play();
    world.step(10);  // 0.2 s
    EXPECT_TRUE(src.isPlaying());
    Audio::setPaused(true);
    world.step(50);  // 1 s paused: no progress
    EXPECT_TRUE(src.isPlaying());
    Audio::PlayClipAtPoint(shot, {0, 0, 0});
    EXPECT_TRUE(Audio::plays().back().whilePaused);
    Audio::setPaused(false);
    world.step(16);  // 0.32 s more: past the 0.5 s length
    EXPECT_FALSE(src.isPlaying());

    src.loop = true;
    src.Play();
    world.step(100);
    EXPECT_TRUE(src.isPlaying());
    src.Stop();
    EXPECT_FALSE(src.isPlaying());
}

TEST_F(AudioTest, MixerAppliesVolumesAndSilenceWhenPaused) {
    float out[8];
    Audio::setVolume(0.5f);
    uint64_t v = Audio::startVoice(shot, 0.5f, false);
    Audio::mix(out, 4, 1000);
    for (float s : out) EXPECT_FLOAT_EQ(s, 0.125f * Audio::kHeadroom);
    Audio::setPaused(true);
    Audio::mix(out, 4, 1000);
    for (float s : out) EXPECT_FLOAT_EQ(s, 0);
    Audio::setPaused(false);
    Audio::setFocusPaused(true);  // the window lost focus
    Audio::mix(out, 4, 1000);
    for (float s : out) EXPECT_FLOAT_EQ(s, 0);
    Audio::setFocusPaused(false);
    // An advertisement showing: the window losing and regaining focus meanwhile must not
    // bring the sound back before the advertisement ends.
    Audio::setOverlayPaused(true);
    Audio::setFocusPaused(true);
    Audio::setFocusPaused(false);
    Audio::mix(out, 4, 1000);
    for (float s : out) EXPECT_FLOAT_EQ(s, 0);
    Audio::setOverlayPaused(false);
    Audio::mix(out, 4, 1000);
    for (float s : out) EXPECT_FLOAT_EQ(s, 0.125f * Audio::kHeadroom);
    Audio::setVolume(7);  // out of range: held to 1
    EXPECT_FLOAT_EQ(Audio::volume(), 1);
    Audio::stopVoice(v);
    Audio::mix(out, 4, 1000);
    for (float s : out) EXPECT_FLOAT_EQ(s, 0);
}

TEST_F(AudioTest, SoundsAtAPointFadeWithDistanceFromTheListener) {
    struct Case {
        float distance, gain;
    } cases[] = {{0, 1}, {1, 1}, {4, 0.25f}, {100, 0.01f}, {500, 0.002f}, {5000, 0.002f}};
    Audio::setListenerPosition({0, 10, 0});
    for (auto c : cases) {
        Audio::stopAll();
        Audio::PlayClipAtPoint(shot, {c.distance, 10, 0}, 1.0f);
        float out[2];
        Audio::mix(out, 1, 1000);
        EXPECT_NEAR(out[0], 0.5f * c.gain * Audio::kHeadroom, 1e-6) << c.distance;
    }
    // A plain source is heard the same wherever it is.
    Audio::stopAll();
    auto& src = world.object("Radio").addComponent<AudioSource>();
    src.playOnAwake = false;
    src.clip = shot;
    src.transform().setPosition({300, 0, 0});
    src.Play();
    float out[2];
    Audio::mix(out, 1, 1000);
    EXPECT_FLOAT_EQ(out[0], 0.5f * Audio::kHeadroom);
    Audio::setListenerPosition({0, 0, 0});
}

TEST_F(AudioTest, FocusEventsPauseWithoutTouchingTheGamePause) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Audio::handleEvent(e);
    EXPECT_TRUE(Audio::focusPaused());
    EXPECT_FALSE(Audio::paused());
    Audio::setPaused(true);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Audio::handleEvent(e);
    EXPECT_FALSE(Audio::focusPaused());
    EXPECT_TRUE(Audio::paused());  // the pause menu's pause stays
}

TEST_F(AudioTest, PlayOnAwakeAndDisableStop) {
    SceneObject& o = world.object("Music");
    o.setActive(false);
    auto& src = o.addComponent<AudioSource>();
    src.clip = shot;
    src.loop = true;
    EXPECT_TRUE(Audio::plays().empty());
    o.setActive(true);
    ASSERT_EQ(Audio::plays().size(), 1u);
    EXPECT_TRUE(Audio::plays()[0].loop);
    EXPECT_TRUE(src.isPlaying());
    o.setActive(false);
    EXPECT_FALSE(src.isPlaying());

    // No clip: an error naming the object, no crash.
    auto& empty = world.object("Silent").addComponent<AudioSource>();
    empty.Play();
    EXPECT_TRUE(TestWorld::loggedError("Silent: AudioSource has no clip"));
}

TEST_F(AudioTest, HeadlessSystemOpensNoDevice) {
    AudioSystem sys(true);
    EXPECT_FALSE(Audio::deviceOpen());
    auto s16 = AudioClip::fromS16(8000, 2, {16384, -16384, 0});  // a partial frame is dropped
    EXPECT_EQ(s16->frames(), 1);
    EXPECT_FLOAT_EQ(s16->sample(0, 1), -0.5f);
}

// Clips keep 16-bit samples: the float a maker writes comes back within half a step,
// out-of-range values clip instead of wrapping round, and NaN is silence.
// A headless run's long loops: a deferred clip has its length at once, plays on the null
// device for that length without its samples being made, and makes them when read.
TEST_F(AudioTest, ADeferredClipPlaysForItsLengthUnmadeAndIsMadeWhenRead) {
    int makes = 0;
    auto loop = AudioClip::deferred(1000, 1, 500, [&] {
        ++makes;
        return std::make_shared<AudioClip>(1000, 1, std::vector<float>(500, 0.25f));
    });
    EXPECT_EQ(loop->frames(), 500);
    EXPECT_FLOAT_EQ(loop->length(), 0.5f);
    auto& src = world.object("Src").addComponent<AudioSource>();
    src.playOnAwake = false;
    src.clip = loop;
    src.Play();
    world.step(10);  // 0.2 s
    EXPECT_TRUE(src.isPlaying());
    world.step(20);  // past its 0.5 s
    EXPECT_FALSE(src.isPlaying());
    EXPECT_FALSE(loop->samplesMade());
    EXPECT_EQ(makes, 0);
    EXPECT_NEAR(loop->sample(100, 0), 0.25f, 1e-3f);
    EXPECT_EQ(loop->pcm().size(), 500u);
    EXPECT_EQ(makes, 1);

    // Made at another length than declared: silence of the declared length, and the log says so.
    auto wrong = AudioClip::deferred(1000, 1, 300, [] { return std::make_shared<AudioClip>(1000, 1, std::vector<float>(10, 1.0f)); });
    EXPECT_EQ(wrong->pcm().size(), 300u);
    EXPECT_EQ(wrong->sample(5, 0), 0.0f);
    EXPECT_TRUE(TestWorld::loggedError("A sound of 300 frames was made with 10"));
}

TEST(AudioClipPcm, FloatsAreKeptAs16BitWithClippingAndNoWrap) {
    struct Case {
        float in;
        int16_t pcm;
    };
    const Case cases[] = {{0.0f, 0},          {1.0f, 32767},  {-1.0f, -32767}, {0.5f, 16384}, {-0.25f, -8192},
                          {1.7f, 32767},      {-3.0f, -32767}, {std::nanf(""), 0}};
    std::vector<float> in;
    for (const Case& c : cases) in.push_back(c.in);
    AudioClip clip(22050, 1, in);
    ASSERT_EQ(clip.frames(), static_cast<int64_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clip.pcm()[i], cases[i].pcm);
        const float expect = std::isnan(cases[i].in) ? 0.0f : std::clamp(cases[i].in, -1.0f, 1.0f);
        EXPECT_NEAR(clip.sample(static_cast<int64_t>(i), 0), expect, 1.0f / 32768);
    }
}

// A soak plays hundreds of thousands of shots: the record keeps the latest few thousand.
TEST_F(AudioTest, ThePlayRecordKeepsTheLatestPlaysOnly) {
    for (int i = 0; i < 20000; ++i) Audio::PlayClipAtPoint(shot, {static_cast<float>(i), 0, 0});
    EXPECT_LE(Audio::plays().size(), 4096u);
    EXPECT_GE(Audio::plays().size(), 2048u);
    EXPECT_FLOAT_EQ(Audio::plays().back().position.x, 19999.0f);
}

}  // namespace

namespace {

// The stored music and effects volumes scale their own voices, under the menu's mute of all.
TEST_F(AudioTest, MusicAndEffectsVolumesScaleTheirOwnVoicesUnderTheGlobalMute) {
    auto& music = world.object("Music").addComponent<AudioSource>();
    music.playOnAwake = false;
    music.clip = shot;
    music.music = true;
    struct Case {
        float musicVol, effectsVol, global;
        bool playMusic, playEffect;
        float expect;  // before the headroom
    } cases[] = {
        {0.5f, 1, 1, true, false, 0.25f},   {0.5f, 1, 1, false, true, 0.5f},
        {1, 0.2f, 1, false, true, 0.1f},    {1, 0.2f, 1, true, true, 0.6f},
        {1, 1, 0, true, true, 0},           {0, 0, 1, true, true, 0},
    };
    for (const Case& c : cases) {
        Audio::stopAll();
        Audio::setMusicVolume(c.musicVol);
        Audio::setEffectsVolume(c.effectsVol);
        Audio::setVolume(c.global);
        if (c.playMusic) music.Play();
        if (c.playEffect) Audio::startVoice(shot, 1, false);
        float out[2];
        Audio::mix(out, 1, 1000);
        EXPECT_NEAR(out[0], c.expect * Audio::kHeadroom, 1e-6) << c.musicVol << " " << c.effectsVol << " " << c.global;
    }
    Audio::setMusicVolume(-3);
    EXPECT_FLOAT_EQ(Audio::musicVolume(), 0);
    Audio::setEffectsVolume(NAN);
    EXPECT_FLOAT_EQ(Audio::effectsVolume(), 1);
}

// Many loud voices at once (a battle's explosions) never reach full scale, and the limiter is
// smooth: it rises with its input, and below the knee it leaves the sound alone.
TEST_F(AudioTest, TheMixerKeepsHeadroomForManyLoudVoices) {
    std::vector<float> noise(2000);
    uint32_t x = 12345;
    for (float& s : noise) {
        x = x * 1664525u + 1013904223u;
        s = float(x >> 8) / float(1u << 24) * 2 - 1;  // full-scale noise
    }
    auto loud = std::make_shared<AudioClip>(1000, 1, noise);
    for (int i = 0; i < 8; ++i) Audio::startVoice(loud, 1, false);
    std::vector<float> out(2 * 1000);
    Audio::mix(out.data(), 1000, 1000);
    for (float s : out) ASSERT_LT(std::fabs(s), 1.0f);
    float prev = -1;
    for (float in = 0; in < 20; in += 0.01f) {
        float y = Audio::limit(in);
        EXPECT_GE(y, prev);
        EXPECT_LT(y, 1.0f);
        EXPECT_FLOAT_EQ(Audio::limit(-in), -y);
        prev = y;
    }
    EXPECT_FLOAT_EQ(Audio::limit(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Audio::limit(Audio::kKnee), Audio::kKnee);
}


// A source that plays on awake plays again when its panel is hidden and shown (the flight
// screen under the pause panel), unless replayWhenShown is off; enabling it, or showing
// its own object, plays it either way.
TEST_F(AudioTest, ASourceShownAgainWithItsParentReplaysOnlyWhenAskedTo) {
    for (bool replay : {true, false}) {
        SCOPED_TRACE(replay);
        Audio::clearPlays();
        SceneObject& screen = world.object("Screen");
        SceneObject& hint = world.object("Hint", &screen);
        auto& src = hint.addComponent<AudioSource>();
        src.setEnabled(false);
        src.clip = shot;
        src.replayWhenShown = replay;
        src.setEnabled(true);
        ASSERT_EQ(Audio::plays().size(), 1u);
        screen.setActive(false);
        screen.setActive(true);
        EXPECT_EQ(Audio::plays().size(), replay ? 2u : 1u);
        const size_t before = Audio::plays().size();
        hint.setActive(false);
        hint.setActive(true);
        src.setEnabled(false);
        src.setEnabled(true);
        EXPECT_EQ(Audio::plays().size(), before + 2);
        world.scene().clear();
    }
}

}  // namespace
