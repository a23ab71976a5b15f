/*
 * Checks cullInvisibleGui, which takes triangles with no visible corner out of ImGui draw data
 * before it is drawn. The fixture builds one draw list by hand from vertex alphas, and the tests
 * cull it in place and read back the commands, the indices and the returned counts. One test
 * instead runs a whole ImGui frame and culls its ImDrawData, where the totals must be brought down
 * too. The fixture's context has to exist before any list is made.
 */
#include "platform/render/gui_cull.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

using namespace kestrel;

namespace {

// A draw list of hand-made commands: each a run of triangles whose vertices have
// the given alphas (three per triangle), on its own texture.
class GuiCullTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = ImGui::CreateContext();
        ImGui::SetCurrentContext(ctx);
        // The list keeps a pointer to the context's shared data, so the context is created first
        // and, in TearDown, destroyed last.
        list = new ImDrawList(ImGui::GetDrawListSharedData());
    }
    void TearDown() override {
        delete list;
        ImGui::DestroyContext(ctx);
    }
    void command(const std::vector<int>& alphas, intptr_t texture) {
        ImDrawCmd cmd;
        cmd.TextureId = reinterpret_cast<ImTextureID>(texture);
        // The command starts where the index buffer now ends, so commands lie back to back in the
        // order they are added.
        cmd.IdxOffset = static_cast<unsigned>(list->IdxBuffer.Size);
        cmd.VtxOffset = 0;
        cmd.ElemCount = static_cast<unsigned>(alphas.size());
        for (int a : alphas) {
            ImDrawVert v{};
            v.col = IM_COL32(255, 255, 255, a);
            // Each index gets a vertex of its own, numbered by the vertex buffer's size before the
            // push. No triangle shares a corner with another, so one triangle's alphas cannot
            // affect its neighbour.
            list->IdxBuffer.push_back(static_cast<ImDrawIdx>(list->VtxBuffer.Size));
            list->VtxBuffer.push_back(v);
        }
        list->CmdBuffer.push_back(cmd);
    }
    // The alphas that command `c` still draws, in order.
    std::vector<int> alphasOf(int c) const {
        std::vector<int> out;
        const ImDrawCmd& cmd = list->CmdBuffer[c];
        // Reads through the command's own offsets, so a wrongly moved IdxOffset shows up as wrong
        // alphas. Alpha is the top byte of ImGui's default packed colour.
        for (unsigned i = 0; i < cmd.ElemCount; ++i)
            out.push_back(static_cast<int>(list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]].col >> 24));
        return out;
    }

    ImGuiContext* ctx = nullptr;
    ImDrawList* list = nullptr;
};

}  // namespace

TEST_F(GuiCullTest, TrianglesWithEveryVertexClearGoAndTheRestKeepTheirOrder) {
    command({0, 0, 0, 255, 255, 255, 0, 0, 1, 0, 0, 0}, 1);  // clear, opaque, one faint vertex, clear
    command({0, 0, 0, 0, 0, 0}, 2);                           // nothing left: the command goes
    command({128, 0, 0}, 3);
    const GuiCullStats s = cullInvisibleGui(*list);
    // Two of the first command's four triangles go and both of the second's. The triangle with
    // alphas 0, 0, 1 stays, since a single faint corner is enough to show.
    EXPECT_EQ(s.trianglesDropped, 4);
    EXPECT_EQ(s.commandsLeft, 2);
    ASSERT_EQ(list->CmdBuffer.Size, 2);
    EXPECT_EQ(alphasOf(0), (std::vector<int>{255, 255, 255, 0, 0, 1}));
    EXPECT_EQ(list->CmdBuffer[1].TextureId, reinterpret_cast<ImTextureID>(3));
    EXPECT_EQ(alphasOf(1), (std::vector<int>{128, 0, 0}));
    // The index buffer holds only what is drawn, with no gaps between commands.
    EXPECT_EQ(list->IdxBuffer.Size, 9);
    // The third command began at index 18 (12 + 6) and moves down to 6, behind the six indices the
    // first one keeps.
    EXPECT_EQ(list->CmdBuffer[1].IdxOffset, 6u);
}

TEST_F(GuiCullTest, CallbacksStayInPlace) {
    command({0, 0, 0}, 1);
    ImDrawCmd cb;
    // A callback has no elements, yet it must not be dropped as an empty command: it changes
    // render state for the commands after it. Here it moves to the front only because the clear
    // command before it goes.
    cb.UserCallback = ImDrawCallback_ResetRenderState;
    cb.IdxOffset = static_cast<unsigned>(list->IdxBuffer.Size);
    list->CmdBuffer.push_back(cb);
    command({255, 255, 255}, 2);
    cullInvisibleGui(*list);
    ASSERT_EQ(list->CmdBuffer.Size, 2);
    EXPECT_EQ(list->CmdBuffer[0].UserCallback, ImDrawCallback_ResetRenderState);
    EXPECT_EQ(alphasOf(1), (std::vector<int>{255, 255, 255}));
}

TEST_F(GuiCullTest, ARealFramesClearPanelIsDroppedAndItsTextKept) {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels builds the font atlas, which NewFrame needs when no renderer backend
    // has done it.
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    io.DisplaySize = ImVec2(640, 360);
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    // A quad written as the UI writes them (AddImage itself skips a clear one).
    bg->PrimReserve(6, 4);
    bg->PrimRectUV(ImVec2(0, 0), ImVec2(640, 360), ImVec2(0, 0), ImVec2(1, 1), IM_COL32(0, 0, 0, 0));
    bg->AddText(ImVec2(10, 10), IM_COL32(255, 255, 255, 255), "Mission");
    ImGui::Render();
    ImDrawData* dd = ImGui::GetDrawData();
    const int before = dd->TotalIdxCount;
    const GuiCullStats s = cullInvisibleGui(*dd);
    EXPECT_EQ(s.trianglesDropped, 2);
    // The quad is two triangles, so six indices leave the frame's total as well as the list.
    EXPECT_EQ(dd->TotalIdxCount, before - 6);
    EXPECT_GE(s.commandsLeft, 1);
}

TEST_F(GuiCullTest, ACommandReachingPastTheIndicesLeavesTheListAsItWas) {
    command({0, 0, 0}, 1);
    // The command now claims 30 indices where the buffer holds 3. Its triangle is clear and would
    // normally be dropped, so an unchanged list shows that nothing was culled.
    list->CmdBuffer[0].ElemCount = 30;
    cullInvisibleGui(*list);
    EXPECT_EQ(list->CmdBuffer.Size, 1);
    EXPECT_EQ(list->IdxBuffer.Size, 3);
}
