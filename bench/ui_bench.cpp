// Costs of the UI's per-frame paths: layout, the pointer's hit test, drawing into
// the draw lists, and recording immediate-mode GUI calls.

#include "platform/core/core.h"
#include "platform/core/screen.h"
#include "platform/gui/gui.h"
#include "platform/render/texture.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"

#include <benchmark/benchmark.h>
#include <imgui/imgui.h>

using namespace kestrel;

namespace {

// A menu-sized canvas: `n` images in panels of ten, each with a text.
void buildCanvas(Engine& engine, int n) {
    auto& canvas = engine.scene().createObject("Canvas");
    canvas.addComponent<Canvas>();
    // Integer division drops any remainder: 100 gives 10 panels and 500 gives 50, while an `n`
    // below 10 leaves the canvas empty.
    for (int p = 0; p < n / 10; ++p) {
        auto& panel = engine.scene().createObject("Panel", &canvas);
        panel.addComponent<RectTransform>().sizeDelta = {600, 400};
        for (int i = 0; i < 10; ++i) {
            auto& o = engine.scene().createObject("Item", &panel);
            auto& r = o.addComponent<RectTransform>();
            // Equal anchors pin the item to one point of the panel, so sizeDelta is its full size.
            // Steps of 0.1 across a 600-wide panel are 60 units, which leaves a gap of 10 between
            // items 50 wide.
            r.anchorMin = r.anchorMax = {0.1f * i, 0.5f};
            r.sizeDelta = {50, 30};
            o.addComponent<Image>();
            o.addComponent<Text>().text = "Item";
        }
    }
}

void BM_UiLayoutAndHitTest(benchmark::State& state) {
    Log::setConsole(false);
    Engine engine;
    buildCanvas(engine, static_cast<int>(state.range(0)));
    Screen::setSize(1280, 720);
    for (auto _ : state) {
        Ui::layoutAll();
        // The hit's result is not used, so DoNotOptimize keeps the compiler from dropping the
        // call. The point is the centre of the 1280x720 screen.
        benchmark::DoNotOptimize(Ui::raycast({640, 360}));
    }
    // Items are canvas images, not iterations, so the rates for 100 and 500 can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UiLayoutAndHitTest)->Arg(100)->Arg(500);

void BM_UiDraw(benchmark::State& state) {
    Log::setConsole(false);
    Engine engine;
    buildCanvas(engine, static_cast<int>(state.range(0)));
    ImGuiContext* ctx = ImGui::CreateContext();
    // Keeps ImGui from reading or writing its settings file during the run.
    ImGui::GetIO().IniFilename = nullptr;
    unsigned char* px;
    int w, h;
    // Asking for the pixels builds the font atlas, which NewFrame needs and which no render
    // backend does here. The pixels themselves are not used.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
    ImGui::GetIO().DeltaTime = 1.0f / 60;
    for (auto _ : state) {
        ImGui::NewFrame();
        Ui::drawAll();
        // Ends the frame without ImGui::Render, so the time covers filling the draw lists and not
        // preparing them for a GPU.
        ImGui::EndFrame();
    }
    ImGui::DestroyContext(ctx);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UiDraw)->Arg(100)->Arg(500);

// A busy HUD: crosshair, 50 markers and radar blips, a rotated ladder, labels.
void BM_GuiRecord(benchmark::State& state) {
    // 16 x 16 pixels of four bytes, all 255: 1,024 bytes of opaque white, shared by the draws
    // below.
    auto tex = std::make_shared<Texture>(16, 16, std::vector<uint8_t>(16 * 16 * 4, 255));
    for (auto _ : state) {
        GUI::beginFrame();
        GUI::DrawTexture({608, 328, 64, 64}, tex);
        for (int i = 0; i < 50; ++i) GUI::DrawTexture({float(i * 20), 100, 16, 16}, tex);
        GUI::RotateAroundPivot(12, {640, 360});
        GUI::DrawTextureWithTexCoords({600, 160, 64, 400}, tex, {1, 3.2f, 1, 5});
        GUI::Label({470, 210, 400, 30}, "412.5");
        GUI::endFrame();
    }
}
BENCHMARK(BM_GuiRecord);

}  // namespace
