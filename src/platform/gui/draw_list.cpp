#include "platform/gui/draw_list.h"

#include "platform/render/renderer.h"

#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include <cmath>
#include <string>
#include <vector>

namespace kestrel::draw {

namespace {
ImDrawList* list(Layer l) {
    return l == Layer::Foreground ? ImGui::GetForegroundDrawList() : ImGui::GetBackgroundDrawList();
}
ImU32 col(Color c) {
    auto b = [](float v) { return static_cast<int>(math::clamp01(v) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}
// The renderer runs ImGui in screen pixels (DisplaySize = Screen's size, framebuffer
// scale 1), so positions pass through unchanged.
ImVec2 toIm(Vec2 p) { return {p.x, p.y}; }
}  // namespace

bool active() {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    return ctx && ctx->WithinFrameScope;
}

bool seen() {
    const Renderer* r = Renderer::current();
    return !r || r->drawsThisFrame();
}

void fan(const Vec2* pts, const Vec2* uvs, int n, void* texture, Color c, Layer layer) {
    if (n < 3 || !active()) return;
    ImDrawList* dl = list(layer);
    ImU32 cc = col(c);
    ImTextureID tex = texture ? texture : ImGui::GetIO().Fonts->TexID;
    ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    dl->PushTextureID(tex);
    dl->PrimReserve((n - 2) * 3, n);
    ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (int i = 0; i < n; ++i) dl->PrimWriteVtx(toIm(pts[i]), texture ? ImVec2(uvs[i].x, uvs[i].y) : white, cc);
    for (int i = 1; i + 1 < n; ++i) {
        dl->PrimWriteIdx(base);
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
    }
    dl->PopTextureID();
}

namespace {
// The atlas may hold the one face at several sizes, smallest first. Text takes the
// smallest that is not much smaller than it is drawn (shrinking glyphs keeps them
// sharp, enlarging them blurs), or the largest there is.
ImFont* fontFor(float pixelSize) {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    if (!ctx) return nullptr;
    ImFontAtlas* a = ImGui::GetIO().Fonts;
    if (a->Fonts.empty()) return nullptr;
    if (!a->IsBuilt()) a->Build();  // a run without GL builds it at the first text measured
    if (!a->IsBuilt()) return nullptr;
    for (ImFont* f : a->Fonts)
        if (f->FontSize >= pixelSize * 0.85f) return f;
    return a->Fonts.back();
}
}  // namespace

Vec2 textSize(std::string_view s, float pixelSize) {
    ImFont* font = fontFor(pixelSize);
    if (!font) {
        // No font: a fixed advance of 0.5 em per character, one line per '\n'.
        float w = 0, lineW = 0, lines = 1;
        for (char ch : s) {
            if (ch == '\n') {
                lines += 1;
                lineW = 0;
            } else
                lineW += 0.5f * pixelSize;
            w = std::max(w, lineW);
        }
        return {w, lines * pixelSize};
    }
    ImVec2 sz = font->CalcTextSizeA(pixelSize, FLT_MAX, 0, s.data(), s.data() + s.size());
    return {sz.x, sz.y};
}

std::vector<std::string_view> wrapLines(std::string_view s, float pixelSize, float wrapWidth) {
    std::vector<std::string_view> lines;
    ImFont* font = fontFor(pixelSize);
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string_view::npos) end = s.size();
        std::string_view para = s.substr(start, end - start);
        if (wrapWidth <= 0 || !font || para.empty()) {
            lines.push_back(para);
        } else {
            const char* p = para.data();
            const char* e = para.data() + para.size();
            float scale = pixelSize / font->FontSize;
            while (p < e) {
                const char* cut = font->CalcWordWrapPositionA(scale, p, e, wrapWidth);
                if (cut <= p) cut = p + 1;  // a word wider than the box: break inside it
                std::string_view line(p, size_t(cut - p));
                while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
                lines.push_back(line);
                p = cut;
                while (p < e && *p == ' ') ++p;
            }
        }
        start = end + 1;
    }
    return lines;
}

void text(Vec2 topLeft, Vec2 size, std::string_view s, float pixelSize, TextAnchor anchor, Color c, Layer layer,
          const glm::mat3* xform, bool wrap) {
    if (s.empty() || pixelSize <= 0 || !active()) return;
    ImDrawList* dl = list(layer);
    ImFont* font = fontFor(pixelSize);
    if (!font) font = ImGui::GetFont();
    int vtx0 = dl->VtxBuffer.Size;
    auto lines = wrapLines(s, pixelSize, wrap ? size.x : 0);
    float blockH = pixelSize * float(lines.size());
    int row = anchorRow(anchor), column = anchorColumn(anchor);
    float y = topLeft.y + (size.y - blockH) * 0.5f * row;
    // Each line aligned on its own, as players expect of centred captions.
    for (std::string_view line : lines) {
        float w = textSize(line, pixelSize).x;
        float x = topLeft.x + (size.x - w) * 0.5f * column;
        if (!line.empty())
            dl->AddText(font, pixelSize, toIm({x, y}), col(c), line.data(), line.data() + line.size());
        y += pixelSize;
    }
    if (xform) {
        for (int i = vtx0; i < dl->VtxBuffer.Size; ++i) {
            ImVec2& p = dl->VtxBuffer[i].pos;
            glm::vec3 q = *xform * glm::vec3(p.x, p.y, 1);
            p = toIm({q.x, q.y});
        }
    }
}

void spinner(Vec2 c, float radius, float phase, Color color, Layer layer) {
    if (!active()) return;
    ImDrawList* dl = list(layer);
    const int n = 12;
    int lead = static_cast<int>(phase * n) % n;
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * math::kPi * i / n;
        int age = (lead - i + n) % n;
        Color ci = color;
        ci.a *= 1.0f - age / float(n);
        Vec2 p{c.x + std::sin(a) * radius, c.y - std::cos(a) * radius};
        dl->AddCircleFilled(toIm(p), radius * 0.14f, col(ci));
    }
}

}  // namespace kestrel::draw
