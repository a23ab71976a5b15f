#include "platform/render/texture.h"

#include "platform/core/log.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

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
