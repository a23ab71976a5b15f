#pragma once
// An ImGui context with a built font and an open frame, for tests that check what
// reaches the draw lists. The renderer owns the real one; tests make their own.
#include "platform/core/screen.h"

#include <imgui/imgui.h>

namespace kestrel::test {

class ImGuiFrame {
public:
    ImGuiFrame() {
        if (!ImGui::GetCurrentContext()) {
            ctx_ = ImGui::CreateContext();
            ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini in the source tree
            unsigned char* px;
            int w, h;
            ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        }
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(Screen::width()), float(Screen::height()));
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
    }
    ~ImGuiFrame() {
        ImGui::EndFrame();
        if (ctx_) ImGui::DestroyContext(ctx_);
    }
    static int backgroundVertices() { return ImGui::GetBackgroundDrawList()->VtxBuffer.Size; }
    static int foregroundVertices() { return ImGui::GetForegroundDrawList()->VtxBuffer.Size; }

private:
    ImGuiContext* ctx_ = nullptr;
};

}  // namespace kestrel::test
