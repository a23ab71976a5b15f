// The simulated service's window side: the banner strip and the full-screen
// overlay, drawn into the foreground draw list of the ImGui frame the renderer
// opened, so they cover the game's own UI whatever order things were drawn in.

#include "platform/ads/simulated_ad_service.h"
#include "platform/input/input.h"

#include <imgui.h>
#include <imgui_internal.h>  // ImGuiContext::WithinFrameScope: draw only inside an open frame

#include <fmt/format.h>

#include <cmath>

namespace kestrel::ads {

namespace {

void centredText(ImDrawList* dl, ImFont* font, float size, ImVec2 centre, ImU32 colour, const std::string& text) {
    const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0, text.c_str());
    dl->AddText(font, size, ImVec2(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f), colour, text.c_str());
}

}  // namespace

void SimulatedAdService::drawOverlay() {
    if (config_.headless) return;
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    if (!ctx || !ctx->WithinFrameScope || lastDrawnFrame_ == ctx->FrameCount) return;
    lastDrawnFrame_ = ctx->FrameCount;

    ImGuiIO& io = ImGui::GetIO();
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    ImFont* font = ImGui::GetFont();
    const float fontSize = ImGui::GetFontSize();
    const float w = io.DisplaySize.x, h = io.DisplaySize.y;

    if (!presenting_) {
        for (const auto& [id, banner] : banners_) {
            if (!banner.loaded) continue;
            const OverlayLayout l = OverlayLayout::forDisplay(w, h, banner.size);
            const float top = banner.position == AdPosition::Top ? 0 : h - l.banner.h;
            // The banner alone, not a strip across the screen: the screens keep buttons in
            // the top corners (Back, the flight screen's pause) that a strip covered.
            dl->AddRectFilled(ImVec2(l.banner.x, top), ImVec2(l.banner.x + l.banner.w, top + l.banner.h),
                              IM_COL32(230, 190, 60, 255), 4.0f);
            centredText(dl, font, fontSize, ImVec2(w * 0.5f, top + l.banner.h * 0.5f), IM_COL32(20, 20, 20, 255),
                        "Test ad: simulated banner");
        }
        return;
    }

    const Presentation& p = *presenting_;
    const OverlayLayout l = OverlayLayout::forDisplay(w, h);
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(w, h), IM_COL32(10, 12, 18, 245));
    centredText(dl, font, fontSize * 2.0f, ImVec2(w * 0.5f, h * 0.45f), IM_COL32(240, 240, 240, 255),
                fmt::format("Simulated {} advertisement", toString(p.format)));
    if (p.format == AdFormat::Rewarded)
        centredText(dl, font, fontSize, ImVec2(w * 0.5f, h * 0.45f + fontSize * 2.5f), IM_COL32(170, 170, 180, 255),
                    "Watch to the end for the reward; closing now gives none.");

    const int seconds = static_cast<int>(std::ceil(remainingSeconds()));
    const std::string countdown =
        p.format == AdFormat::Rewarded ? fmt::format("Reward in {} s", seconds) : fmt::format("Closes in {} s", seconds);
    dl->AddText(font, fontSize * 1.5f, ImVec2(16, 16), IM_COL32(255, 255, 255, 255), countdown.c_str());

    const float progress =
        p.durationMicros > 0 ? static_cast<float>(p.elapsedMicros) / static_cast<float>(p.durationMicros) : 1.0f;
    dl->AddRectFilled(ImVec2(0, h - 6), ImVec2(w * std::clamp(progress, 0.0f, 1.0f), h), IM_COL32(230, 190, 60, 255));

    // A press: the mouse's, or a finger's that began this frame (an input script's: no mouse
    // click stands for it). A real finger comes as both, the touch and SDL's mouse click for
    // it, a frame apart at most: the second is the same press.
    ImVec2 pressAt = io.MousePos;
    bool pressed = io.MouseClicked[0] && ctx->FrameCount - lastTouchPressFrame_ > 2;
    if (!io.MouseClicked[0])
        for (const Touch& t : Input::touches())
            if (t.phase == TouchPhase::Began) {
                pressed = true;
                pressAt = ImVec2(t.position.x, h - t.position.y);  // touches count y up
                lastTouchPressFrame_ = ctx->FrameCount;
                break;
            }

    const OverlayRect& c = l.closeButton;
    const ImVec2 centre(c.x + c.w * 0.5f, c.y + c.h * 0.5f);
    const bool hover = c.contains(io.MousePos.x, io.MousePos.y);
    dl->AddCircleFilled(centre, c.w * 0.5f, hover ? IM_COL32(90, 90, 100, 255) : IM_COL32(60, 60, 70, 255));
    const float arm = c.w * 0.2f;
    dl->AddLine(ImVec2(centre.x - arm, centre.y - arm), ImVec2(centre.x + arm, centre.y + arm),
                IM_COL32(255, 255, 255, 255), 3.0f);
    dl->AddLine(ImVec2(centre.x - arm, centre.y + arm), ImVec2(centre.x + arm, centre.y - arm),
                IM_COL32(255, 255, 255, 255), 3.0f);

    if (pressed) {
        if (c.contains(pressAt.x, pressAt.y)) {
            closeShowingAd();
        } else {
            const uint64_t id = p.id;
            worker_.post(nowMicros(), [this, id] {
                queue_.post([this, id] { deliverEvent(id, Event::Clicked, {}, {}); });
            });
        }
    }
}

}  // namespace kestrel::ads
