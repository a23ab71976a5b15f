#include "platform/render/gui_draw.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrel;

// A command's triangles split into plain-colour runs (every corner on the white texel) and
// the rest, in their order: drawing them run by run keeps the blend order.
TEST(GuiDraw, PlainColourRunsKeepTheOrderAndNeedEveryCornerOnWhite) {
    const ImVec2 white(0.25f, 0.5f);
    // Vertices 0-3 on white, 4-6 on glyph texels, 7 a hair off white.
    std::vector<ImDrawVert> v(8);
    for (int i = 0; i < 8; ++i) v[i].uv = i < 4 ? white : ImVec2(0.1f * i, 0.3f);
    v[7].uv = ImVec2(white.x + 1e-6f, white.y);
    struct Case {
        const char* name;
        std::vector<ImDrawIdx> indices;
        std::vector<GuiRun> want;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"a plain quad", {0, 1, 2, 0, 2, 3}, {{0, 6, true}}},
        {"a glyph", {4, 5, 6}, {{0, 3, false}}},
        {"panel, text, panel", {0, 1, 2, 4, 5, 6, 4, 6, 5, 2, 3, 0}, {{0, 3, true}, {3, 6, false}, {9, 3, true}}},
        {"one corner textured", {0, 1, 4}, {{0, 3, false}}},
        {"one corner just off white", {0, 1, 7, 1, 2, 3}, {{0, 3, false}, {3, 3, true}}},
        {"a partial triangle at the end is left out", {0, 1, 2, 3}, {{0, 3, true}}},
    };
    std::vector<GuiRun> runs{{9, 9, true}};  // what an earlier command left
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plainColourRuns(v.data(), c.indices.data(), static_cast<unsigned>(c.indices.size()), white, runs);
        ASSERT_EQ(runs.size(), c.want.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].first, c.want[i].first);
            EXPECT_EQ(runs[i].count, c.want[i].count);
            EXPECT_EQ(runs[i].plain, c.want[i].plain);
        }
    }
}
