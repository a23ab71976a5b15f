#include "platform/core/assets.h"
#include "platform/core/registry.h"
#include "platform/gui/gui.h"
#include "platform/render/texture.h"
#include "platform/ui/imgui_test_frame.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// Draws what a HUD does: a tinted picture, a rotated one, a label.
class Hud : public Component {
public:
    std::shared_ptr<Texture> tex;
    void onGui() override {
        GUI::setColor({1, 1, 1, 0.7f});
        GUI::DrawTexture({608, 328, 64, 64}, tex);
        glm::mat3 saved = GUI::matrix();
        GUI::RotateAroundPivot(30, {640, 360});
        GUI::DrawTexture({540, 355, 200, 10}, tex);
        GUI::setMatrix(saved);
        GUI::labelStyle().alignment = TextAnchor::UpperLeft;
        GUI::Label({470, 210, 400, 30}, "412.5");
    }
};

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::add<Hud>("Hud");
        tex = std::make_shared<Texture>(64, 64, std::vector<uint8_t>(64 * 64 * 4, 255));
        Assets::put<Texture>("test_crosshair", tex);
        world.engine().addSubsystem(&gui);
    }
    TestWorld world;
    GuiSystem gui;
    std::shared_ptr<Texture> tex;
};

TEST_F(GuiTest, EveryCallIsRecordedForTheFrame) {
    world.object("Jet").addComponent<Hud>().tex = tex;
    world.step();
    const auto& cmds = GUI::commands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].kind, GuiCommand::DrawTexture);
    EXPECT_EQ(cmds[0].textureName, "test_crosshair");
    EXPECT_FLOAT_EQ(cmds[0].rect.x, 608);
    EXPECT_FLOAT_EQ(cmds[0].color.a, 0.7f);
    EXPECT_EQ(cmds[2].kind, GuiCommand::Label);
    EXPECT_EQ(cmds[2].text, "412.5");
    EXPECT_EQ(cmds[2].style.alignment, TextAnchor::UpperLeft);
    // Saved and restored: the label is not turned.
    EXPECT_EQ(cmds[2].matrix, glm::mat3(1.0f));
    EXPECT_NE(cmds[1].matrix, glm::mat3(1.0f));

    // The next frame starts afresh: same three commands, colour and matrix reset.
    world.step();
    EXPECT_EQ(GUI::commands().size(), 3u);
    EXPECT_EQ(GUI::color(), (Color{1, 1, 1, 0.7f}));  // as the component left it this frame
    GUI::beginFrame();
    EXPECT_EQ(GUI::color(), Color::white());
    EXPECT_TRUE(GUI::commands().empty());
    EXPECT_EQ(GUI::lastFrameCommands().size(), 3u);
}

TEST_F(GuiTest, RotateAroundPivotTurnsTheCornersClockwiseOnScreen) {
    GUI::beginFrame();
    GUI::RotateAroundPivot(90, {100, 100});
    GUI::DrawTexture({100, 100, 50, 10}, tex);
    const auto& c = GUI::commands().back().corners;
    // (x right, y down): +x turns to +y, so the 50-wide bar now hangs down from the pivot.
    Vec2 want[4] = {{100, 100}, {100, 150}, {90, 150}, {90, 100}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[i].x, want[i].x, 1e-4) << i;
        EXPECT_NEAR(c[i].y, want[i].y, 1e-4) << i;
    }
    // Turning back by the opposite angle cancels (the radar's heading steps).
    GUI::RotateAroundPivot(-90, {100, 100});
    Vec2 p = GUI::apply({123, 45});
    EXPECT_NEAR(p.x, 123, 1e-3);
    EXPECT_NEAR(p.y, 45, 1e-3);
    // Rotations about different points compose: the second acts after the first.
    GUI::setMatrix(glm::mat3(1.0f));
    GUI::RotateAroundPivot(180, {0, 0});
    GUI::RotateAroundPivot(180, {10, 0});
    p = GUI::apply({0, 0});
    EXPECT_NEAR(p.x, 20, 1e-3);
    EXPECT_NEAR(p.y, 0, 1e-3);
}

TEST_F(GuiTest, TexCoordsAreRecordedAndLadderTilesAreDrawn) {
    kestrel::test::ImGuiFrame frame;
    GUI::beginFrame();
    GUI::DrawTextureWithTexCoords({600, 160, 64, 400}, tex, {1, 0.01f * 1234, 1, 5});
    ASSERT_EQ(GUI::commands().size(), 1u);
    EXPECT_FLOAT_EQ(GUI::commands()[0].texCoords.height, 5);
    // With no GL the picture is recorded but not drawn; a label is drawn regardless.
    int before = frame.backgroundVertices();
    GUI::drawCommands();
    EXPECT_EQ(frame.backgroundVertices(), before);
    GUI::Label({10, 10, 200, 30}, "FPS");
    GUI::drawCommands();
    EXPECT_GT(frame.backgroundVertices(), before);
}

TEST_F(GuiTest, NullTextureIsRecordedAndSkipped) {
    kestrel::test::ImGuiFrame frame;
    GUI::beginFrame();
    GUI::DrawTexture({0, 0, 10, 10}, nullptr);
    EXPECT_EQ(GUI::commands().size(), 1u);
    EXPECT_EQ(GUI::commands()[0].textureName, "");
    GUI::drawCommands();  // no crash, nothing drawn
}

}  // namespace

// A radar that turns the matrix and tints, and leaves them so.
class Leaver : public Component {
public:
    void onGui() override {
        GUI::setColor({1, 0, 0, 0.5f});
        GUI::RotateAroundPivot(45, {100, 100});
        GUI::DrawTexture({90, 90, 20, 20}, nullptr);
    }
};

class Follower : public Component {
public:
    void onGui() override { GUI::DrawTexture({0, 0, 10, 10}, nullptr); }
};

TEST_F(GuiTest, EachComponentStartsWithWhiteAndTheIdentityMatrix) {
    ComponentRegistry::add<Leaver>("Leaver");
    ComponentRegistry::add<Follower>("Follower");
    world.object("Radar").addComponent<Leaver>();
    world.object("Crosshair").addComponent<Follower>();
    world.step();
    const auto& cmds = GUI::commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_NE(cmds[0].matrix, glm::mat3(1.0f));
    EXPECT_EQ(cmds[1].matrix, glm::mat3(1.0f));
    EXPECT_EQ(cmds[1].color, Color::white());
}
