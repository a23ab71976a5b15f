#include "platform/gui/draw_list.h"

#include "platform/render/renderer.h"
#include "platform/render/texture.h"

#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include <algorithm>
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

void picture(const Vec2* pts, const Vec2* uvs, const Texture& texture, Color c, Layer layer) {
    void* id = texture.imguiId();  // uploads, and finds the visible areas, on first use
    if (!id || !active()) return;
    const std::vector<Texture::Area>& areas = texture.visibleAreas();
    const Vec2 e1 = uvs[1] - uvs[0], e3 = uvs[3] - uvs[0];
    auto near = [](float a, float b) { return std::abs(a - b) <= 1e-4f * (1 + std::abs(a) + std::abs(b)); };
    const bool parallelogram = near(pts[0].x + pts[2].x, pts[1].x + pts[3].x) &&
                               near(pts[0].y + pts[2].y, pts[1].y + pts[3].y) && near(uvs[0].x + uvs[2].x, uvs[1].x + uvs[3].x) &&
                               near(uvs[0].y + uvs[2].y, uvs[1].y + uvs[3].y);
    // u along one side and v along the other, within the picture.
    const bool uAcross = e1.y == 0 && e3.x == 0 && e1.x != 0 && e3.y != 0;
    const bool uDown = e1.x == 0 && e3.y == 0 && e1.y != 0 && e3.x != 0;
    bool inside = true;
    for (int i = 0; i < 4; ++i) inside = inside && uvs[i].x >= 0 && uvs[i].x <= 1 && uvs[i].y >= 0 && uvs[i].y <= 1;
    if (areas.empty() || !parallelogram || !(uAcross || uDown) || !inside) {
        fan(pts, uvs, 4, id, c, layer);
        return;
    }
    // (s, t) over the quad: s from corner 0 toward 1, t from 0 toward 3; both map to the
    // picture and the screen by the same affine steps, so the pieces meet where they touch.
    const Vec2 p1 = pts[1] - pts[0], p3 = pts[3] - pts[0];
    auto span = [](float a0, float a1, float origin, float step) {
        float s0 = (a0 - origin) / step, s1 = (a1 - origin) / step;
        if (s0 > s1) std::swap(s0, s1);
        return std::pair<float, float>(std::max(s0, 0.0f), std::min(s1, 1.0f));
    };
    for (const Texture::Area& a : areas) {
        const auto [sU0, sU1] = span(a.u0, a.u1, uvs[0].x, uAcross ? e1.x : e3.x);
        const auto [sV0, sV1] = span(a.v0, a.v1, uvs[0].y, uAcross ? e3.y : e1.y);
        if (sU1 <= sU0 || sV1 <= sV0) continue;
        const float s0 = uAcross ? sU0 : sV0, s1 = uAcross ? sU1 : sV1;
        const float t0 = uAcross ? sV0 : sU0, t1 = uAcross ? sV1 : sU1;
        Vec2 q[4], w[4];
        const float ss[4] = {s0, s1, s1, s0}, ts[4] = {t0, t0, t1, t1};
        for (int i = 0; i < 4; ++i) {
            q[i] = pts[0] + p1 * ss[i] + p3 * ts[i];
            w[i] = uvs[0] + e1 * ss[i] + e3 * ts[i];
        }
        fan(q, w, 4, id, c, layer);
    }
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
