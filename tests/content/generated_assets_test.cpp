#include "content/meshes.h"
#include "content/sounds.h"
#include "content/textures.h"
#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/render/texture.h"
#include "platform/ui/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using namespace kestrel;

TEST(GeneratedAssets, PicturesHaveShapeAndTransparency) {
    auto names = registerGeneratedTextures();
    EXPECT_EQ(registerGeneratedTextures(), names);  // a second call changes nothing
    for (const auto& n : names) {
        SCOPED_TRACE(n);
        auto t = Assets::find<Texture>(n);
        ASSERT_TRUE(t);
        ASSERT_TRUE(Assets::find<Sprite>(n));
        int opaque = 0, clear = 0;
        for (int y = 0; y < t->height(); ++y)
            for (int x = 0; x < t->width(); ++x) {
                uint32_t a = t->pixels()[(size_t(y) * t->width() + x) * 4 + 3];
                opaque += a > 128;
                clear += a == 0;
            }
        EXPECT_GT(opaque, 0);
        if (n != "white" && n != "button" && n != "panel_frame") {
            EXPECT_GT(clear, 0);  // an overlay picture must show what is behind it
        }
    }
    // The crosshair is hollow at the ring's inside and solid at its centre dot.
    auto c = Assets::find<Texture>("crosshair");
    EXPECT_EQ(c->pixels()[(32 * 64 + 32) * 4 + 3], 255);
    EXPECT_EQ(c->pixels()[(32 * 64 + 40) * 4 + 3], 0);
}

// Every picture leaves the CPU once on the GPU and is painted again when needed: the
// painting must give the same pixels each time (no shared state, no game Random).
TEST(GeneratedAssets, EveryPictureRepaintsTheSamePixels) {
    for (const auto& n : registerGeneratedTextures()) {
        SCOPED_TRACE(n);
        auto t = Assets::find<Texture>(n);
        ASSERT_TRUE(t);
        const std::vector<uint8_t> before = t->pixels();
        t->releasePixels();
        EXPECT_FALSE(t->pixelsResident());
        EXPECT_EQ(t->pixels(), before);
    }
}

TEST(GeneratedAssets, StartingTheWorkersBeforeRegisteringLeavesEveryAssetInPlace) {
    // Start-up starts the workers, then registers (waiting for them); a start after
    // the assets exist must neither block nor replace them.
    startMeshGeneration();
    startTextureGeneration();
    startSoundGeneration();
    registerMeshes();
    const auto textures = registerGeneratedTextures();
    const auto sounds = registerGeneratedSounds();
    const auto crosshair = Assets::find<Texture>("crosshair");
    const auto terrain = Assets::find<Mesh>("TerrainSnow");
    ASSERT_TRUE(crosshair && terrain);
    startMeshGeneration();
    startTextureGeneration();
    registerMeshes();
    EXPECT_EQ(registerGeneratedTextures(), textures);
    EXPECT_EQ(registerGeneratedSounds(), sounds);
    EXPECT_EQ(Assets::find<Texture>("crosshair"), crosshair);
    EXPECT_EQ(Assets::find<Mesh>("TerrainSnow"), terrain);
    for (const auto& n : sounds) EXPECT_TRUE(Assets::find<AudioClip>(n)) << n;
}

TEST(GeneratedAssets, SoundsAreAudibleBoundedAndLoopsJoin) {
    auto names = registerGeneratedSounds();
    for (const char* n : {"gun_shot", "missile_launch", "explosion", "hit", "reload_start", "reload_end",
                          "button_click", "engine_hum", "music_loop", "voice_cue_1"}) {
        SCOPED_TRACE(n);
        auto c = Assets::find<AudioClip>(n);
        ASSERT_TRUE(c);
        float peak = 0;
        for (int64_t f = 0; f < c->frames(); ++f) peak = std::max(peak, std::fabs(c->sample(f, 0)));
        EXPECT_GT(peak, 0.3f);
        EXPECT_LE(peak, 1.0f);
    }
    EXPECT_LT(Assets::find<AudioClip>("gun_shot")->length(), 0.3f);  // rapid fire must not smear
    // The hum's end runs into its start without a click.
    auto hum = Assets::find<AudioClip>("engine_hum");
    float jump = std::fabs(hum->sample(hum->frames() - 1, 0) - hum->sample(0, 0));
    EXPECT_LT(jump, 0.05f);
}

// A headless run makes its pictures at the sizes declared beside their painters and its
// sounds at declared lengths, without painting or making them: what they are made at
// must be what was declared (a mismatch would read as transparent or silent when drawn,
// and a headless voice would last another length than a heard one).
TEST(GeneratedAssets, DeclaredSizesAndLengthsAreTheOnesMade) {
    registerGeneratedTextures();
    const auto sizes = textureSizes();
    EXPECT_GE(sizes.size(), 20u);
    for (const auto& [name, wh] : sizes) {
        SCOPED_TRACE(name);
        auto t = Assets::find<Texture>(name);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width(), wh.first);
        EXPECT_EQ(t->height(), wh.second);
    }
    const auto names = registerGeneratedSounds();
    const auto lengths = soundLengths();
    EXPECT_EQ(lengths.size(), names.size());
    for (const auto& [name, seconds] : lengths) {
        SCOPED_TRACE(name);
        auto c = Assets::find<AudioClip>(name);
        ASSERT_TRUE(c);
        EXPECT_TRUE(c->samplesMade());
        EXPECT_EQ(c->frames(), static_cast<int64_t>(static_cast<size_t>(seconds * static_cast<float>(c->sampleRate()))));
    }
}
