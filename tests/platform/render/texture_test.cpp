#include "platform/render/texture.h"

#include "platform/core/log.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kestrel;

namespace {

// 3x2, every pixel its own colour: a remake that swapped rows or channels shows.
std::shared_ptr<Texture> painted() {
    std::vector<uint8_t> px(3 * 2 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7 + 1);
    return std::make_shared<Texture>(3, 2, std::move(px));
}

}  // namespace

TEST(TextureSource, AReleasedPictureRemakesTheSamePixelsOnce) {
    auto t = painted();
    const std::vector<uint8_t> before = t->pixels();
    const uint32_t corner = t->pixel(2, 1);
    int made = 0;
    t->setSource([&made] {
        ++made;
        return painted();
    });
    t->releasePixels();
    EXPECT_FALSE(t->pixelsResident());
    EXPECT_EQ(t->width(), 3);
    EXPECT_EQ(t->height(), 2);
    EXPECT_EQ(t->pixel(2, 1), corner);
    EXPECT_EQ(t->pixels(), before);
    EXPECT_EQ(made, 1);
}

TEST(TextureSource, WithoutASourceThePixelsStay) {
    auto t = painted();
    t->releasePixels();
    EXPECT_TRUE(t->pixelsResident());
    EXPECT_EQ(t->pixels().size(), 24u);
}

TEST(TextureSource, ASourceOfAnotherPictureLeavesItTransparentAndLogsWhy) {
    struct Case {
        const char* name;
        Texture::Source source;
    };
    const Case cases[] = {
        {"another size", [] { return std::make_shared<Texture>(4, 4, std::vector<uint8_t>(64, 255)); }},
        {"nothing", [] { return std::shared_ptr<Texture>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::clearEntries();
        auto t = painted();
        t->setSource(c.source);
        t->releasePixels();
        ASSERT_EQ(t->pixels().size(), 24u);  // still its own size: readers index by width and height
        EXPECT_EQ(t->pixel(1, 1), 0u);
        EXPECT_TRUE(test::TestWorld::loggedError("3x2 picture was remade"));
    }
}

// A headless run paints no picture: a deferred one has its size (what sprites and layout
// read) at once, is painted when its pixels are first wanted, and only then.
TEST(TextureSource, ADeferredPictureHasItsSizeAtOnceAndIsPaintedOnlyWhenItsPixelsAreWanted) {
    test::TestWorld world;
    int paints = 0;
    auto t = Texture::deferred(3, 2, true, [&] {
        ++paints;
        return painted();
    });
    EXPECT_EQ(t->width(), 3);
    EXPECT_EQ(t->height(), 2);
    EXPECT_FALSE(t->pixelsResident());
    EXPECT_EQ(t->gpuHandle(), 0u);  // no GL: nothing to upload, nothing painted
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(t->pixels(), painted()->pixels());
    EXPECT_EQ(t->pixel(2, 1), painted()->pixel(2, 1));
    EXPECT_EQ(paints, 1);

    // Declared at another size than it paints: transparent, and the log says why.
    auto wrong = Texture::deferred(4, 4, true, [] { return painted(); });
    EXPECT_EQ(wrong->pixel(1, 1), 0u);
    EXPECT_TRUE(test::TestWorld::loggedError("4x4 picture was remade at 3x2"));
}

namespace {

// A transparent picture with the given texels opaque.
std::shared_ptr<Texture> withOpaque(int w, int h, const std::vector<std::pair<int, int>>& texels) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
    for (auto [x, y] : texels) px[(static_cast<size_t>(y) * w + x) * 4 + 3] = 200;
    return std::make_shared<Texture>(w, h, std::move(px));
}

bool inAnArea(const Texture& t, float u, float v) {
    for (const Texture::Area& a : t.visibleAreas())
        if (u >= a.u0 && u <= a.u1 && v >= a.v0 && v <= a.v1) return true;
    return false;
}

}  // namespace

// Every place where linear filtering reads a texel that is not transparent must lie in an
// area (else a quad cut to the areas would lose pixels of the picture), and a picture that
// is mostly transparent must leave a good share out.
TEST(TextureVisibleAreas, CoverEveryPlaceAFilterReadsAVisibleTexel) {
    std::vector<std::pair<int, int>> ring;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float r = std::hypot(x + 0.5f - 32, y + 0.5f - 32);
            if (r > 24 && r < 27) ring.push_back({x, y});
        }
    const struct {
        const char* what;
        int w, h;
        std::vector<std::pair<int, int>> opaque;
        float leftOutAtLeast;  // share of the picture outside every area
    } cases[] = {
        {"one texel inside", 32, 32, {{20, 5}}, 0.8f},
        {"one texel on a cell's edge", 32, 32, {{15, 16}}, 0.6f},
        {"corners", 40, 24, {{0, 0}, {39, 23}}, 0.6f},
        {"a ring", 64, 64, ring, 0.2f},
    };
    for (const auto& c : cases) {
        auto t = withOpaque(c.w, c.h, c.opaque);
        ASSERT_FALSE(t->visibleAreas().empty()) << c.what;
        int outside = 0, samples = 0;
        for (int j = 0; j < c.h * 4; ++j)
            for (int i = 0; i < c.w * 4; ++i) {
                const float px = (i + 0.5f) / 4, py = (j + 0.5f) / 4;  // in texels
                // The (up to) four texels a linear filter reads there, clamped at the edges.
                const int x0 = std::clamp(int(std::floor(px - 0.5f)), 0, c.w - 1), x1 = std::min(x0 + 1, c.w - 1);
                const int y0 = std::clamp(int(std::floor(py - 0.5f)), 0, c.h - 1), y1 = std::min(y0 + 1, c.h - 1);
                bool reads = false;
                for (int y : {y0, y1})
                    for (int x : {x0, x1}) reads = reads || (t->pixel(x, y) & 0xff) != 0;
                const bool in = inAnArea(*t, px / c.w, py / c.h);
                if (reads) {
                    ASSERT_TRUE(in) << c.what << " at texel " << px << ", " << py;
                }
                outside += !in;
                ++samples;
            }
        EXPECT_GE(outside, c.leftOutAtLeast * samples) << c.what;
    }
    // Nothing to leave out: no areas, the quad is drawn whole.
    std::vector<uint8_t> solid(16 * 16 * 4, 255);
    EXPECT_TRUE(Texture(16, 16, solid).visibleAreas().empty());
}
