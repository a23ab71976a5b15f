/*
 * Draws a frame of ImGui output with two programs, one that reads a texture and one for plain
 * colour. init() makes the programs, the buffers and the font texture; render() joins all lists
 * into one vertex and one index upload, then walks the commands in the same order, keeping running
 * bases into those buffers. Commands on the font texture are split by plainColourRuns() so that
 * each run gets the cheaper program where it can. release() undoes init() and leaves the object
 * ready for another one.
 */
#include "platform/render/gui_draw.h"

#include "platform/core/log.h"

#include <imgui.h>

#include <cstdint>
#include <cstring>

namespace kestrel {

namespace {

// Shared by both programs, so each has its own uProj to set. The attribute locations are those
// pointAttributes() fills.
const char* kGuiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

const char* kGuiFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

// Plain-colour shapes (panels, bars, buttons, their rounded corners and edges): the same
// colour, with no texture read. On a software rasteriser the bilinear read was most of
// a GUI pixel's cost.
const char* kGuiPlainFs = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// The id holds the GL name itself as an integer, not a pointer to anything; init() makes the
// opposite cast for the font.
GLuint textureName(ImTextureID id) { return static_cast<GLuint>(reinterpret_cast<uintptr_t>(id)); }

// Points the vertex array's attributes at vertex `first` of the bound buffer: once at
// 0 where GL draws from a base vertex itself, per base vertex where it cannot.
void pointAttributes(size_t first) {
    const GLsizei stride = sizeof(ImDrawVert);
    // Offsets are in bytes: with ImGui's default 20-byte vertex, `first` = 100 starts at byte
    // 2000.
    const size_t at = first * sizeof(ImDrawVert);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(at + offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(at + offsetof(ImDrawVert, uv)));
    // Normalised: a colour byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(at + offsetof(ImDrawVert, col)));
}

}  // namespace

void plainColourRuns(const ImDrawVert* vertices, const ImDrawIdx* indices, unsigned count, ImVec2 white,
                     std::vector<GuiRun>& out) {
    out.clear();
    // An exact float comparison is enough, as ImGui copies this one coordinate unchanged into the
    // vertices of its untextured shapes.
    const auto onWhite = [&](ImDrawIdx i) { return vertices[i].uv.x == white.x && vertices[i].uv.y == white.y; };
    for (unsigned t = 0; t + 2 < count; t += 3) {
        // One corner off the white texel makes the whole triangle textured. Triangles plain,
        // plain, textured, plain give the runs (0, 6), (6, 3) and (9, 3), so drawing them in turn
        // keeps the blending order.
        const bool plain = onWhite(indices[t]) && onWhite(indices[t + 1]) && onWhite(indices[t + 2]);
        if (!out.empty() && out.back().plain == plain) out.back().count += 3;
        else out.push_back({t, 3, plain});
    }
}

bool GuiDraw::init() {
    // A repeated init() frees the earlier objects first.
    release();
    program_ = gl::linkProgram(kGuiVs, kGuiFs);
    if (!program_) return false;
    proj_ = glGetUniformLocation(program_, "uProj");
    tex_ = glGetUniformLocation(program_, "uTex");
    // This program is optional: without it render() draws everything with the textured one, which
    // gives the same colours.
    plainProgram_ = gl::linkProgram(kGuiVs, kGuiPlainFs);
    plainProj_ = plainProgram_ ? glGetUniformLocation(plainProgram_, "uProj") : -1;

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The vertex array records this binding, and pointAttributes() below records the vertex buffer
    // bound at that moment, so both are bound after the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    pointAttributes(0);
    glBindVertexArray(0);

    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    glGenTextures(1, &font_);
    glBindTexture(GL_TEXTURE_2D, font_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Alpha rows are `w` bytes with no padding; GL's default alignment of 4 would misread them at
    // widths that are not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!io.Fonts->TexPixelsUseColors && gl::kTextureSwizzle) {
        // White glyphs: one byte of coverage a texel, read as (1, 1, 1, coverage), the
        // same texels the RGBA form has, in a quarter of the driver's memory (1 MB to 256 KB).
        io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    } else {
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(font_)));
    // The atlas's CPU pixels (1.3 MB as alpha and RGBA) are on the GPU now. The glyphs
    // stay built, and the font data stays, so a later init (a new context) rebuilds them.
    io.Fonts->ClearTexData();
    // Draw lists over 64k vertices keep 16-bit indices with a vertex offset.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.BackendRendererName = "kestrel_gl33";
    return true;
}

void GuiDraw::release() {
    // `program_` stands for the whole set, since init() makes the other objects only once it has
    // linked. Without GL the names are just forgotten.
    if (program_ && gl::available()) {
        glDeleteProgram(program_);
        if (plainProgram_) glDeleteProgram(plainProgram_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
        glDeleteTextures(1, &font_);
    }
    // The ImGui context may already be gone by now, and GetIO() needs one.
    if (program_ && ImGui::GetCurrentContext()) {
        ImGuiIO& io = ImGui::GetIO();
        // Another texture may have been set since; only the id of this object's font is cleared.
        if (textureName(io.Fonts->TexID) == font_) io.Fonts->SetTexID(nullptr);
        io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
        io.BackendRendererName = nullptr;
    }
    // With the names at zero a second release() does nothing and ready() is false.
    program_ = plainProgram_ = vao_ = vbo_ = ibo_ = font_ = 0;
}

void GuiDraw::render(const ImDrawData& data, int width, int height) {
    if (!program_ || width <= 0 || height <= 0 || data.CmdListsCount <= 0) return;
    // Every list's vertices and indices, one after the other, each uploaded once.
    size_t vtxBytes = 0, idxBytes = 0;
    for (int i = 0; i < data.CmdListsCount; ++i) {
        vtxBytes += static_cast<size_t>(data.CmdLists[i]->VtxBuffer.Size) * sizeof(ImDrawVert);
        idxBytes += static_cast<size_t>(data.CmdLists[i]->IdxBuffer.Size) * sizeof(ImDrawIdx);
    }
    // Leaves before any GL state is touched.
    if (idxBytes == 0) return;
    vertices_.resize(vtxBytes);
    indices_.resize(idxBytes);
    size_t vAt = 0, iAt = 0;
    // The packing order has to match the draw loop below, which finds each list again by adding up
    // the sizes of those before it.
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& l = *data.CmdLists[i];
        const size_t vb = static_cast<size_t>(l.VtxBuffer.Size) * sizeof(ImDrawVert);
        const size_t ib = static_cast<size_t>(l.IdxBuffer.Size) * sizeof(ImDrawIdx);
        if (vb) std::memcpy(vertices_.data() + vAt, l.VtxBuffer.Data, vb);
        if (ib) std::memcpy(indices_.data() + iAt, l.IdxBuffer.Data, ib);
        vAt += vb;
        iAt += ib;
    }

    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour blends by source alpha. Alpha has its own factors, so the target's alpha builds up as
    // coverage instead of being multiplied by source alpha twice.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(program_);
    const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
    const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
    // Column by column, mapping the display rectangle to clip space with y turned over, as ImGui's
    // y runs down. For 800 x 600 at (0, 0), x = 0 gives -1 and x = 800 gives 1, while y = 0 gives
    // 1 and y = 600 gives -1.
    const float proj[16] = {2.0f / (r - l),     0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0,
                            (r + l) / (l - r), (t + b) / (b - t), 0, 1};
    if (plainProgram_) {
        // glUniform writes to the program in use, so the matrix is set once under each; the
        // textured one is left in use, as `used` below expects.
        glUseProgram(plainProgram_);
        glUniformMatrix4fv(plainProj_, 1, GL_FALSE, proj);
        glUseProgram(program_);
    }
    glUniformMatrix4fv(proj_, 1, GL_FALSE, proj);
    glUniform1i(tex_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vtxBytes), vertices_.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idxBytes), indices_.data(), GL_STREAM_DRAW);

    // An unset scale (0) counts as 1, otherwise every clip rectangle would be empty and nothing
    // drawn.
    const ImVec2 scale = data.FramebufferScale.x > 0 ? data.FramebufferScale : ImVec2(1, 1);
    // ImDrawIdx can be configured as 32-bit, so the GL type follows its size.
    const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    // No texture is known to be bound yet: this value makes the first command bind its own.
    GLuint bound = ~0u, used = program_;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    size_t vBase = 0, iBase = 0, pointedAt = 0;
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                // ImDrawCallback_ResetRenderState is a marker, not a function; the
                // state above is not changed by anything here, so it needs nothing.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(&list, &cmd);
                continue;
            }
            if (cmd.ElemCount == 0) continue;
            // Clip rectangles are in display coordinates; less the display's origin and times the
            // scale they become framebuffer pixels.
            const float x0 = (cmd.ClipRect.x - data.DisplayPos.x) * scale.x;
            const float y0 = (cmd.ClipRect.y - data.DisplayPos.y) * scale.y;
            const float x1 = (cmd.ClipRect.z - data.DisplayPos.x) * scale.x;
            const float y1 = (cmd.ClipRect.w - data.DisplayPos.y) * scale.y;
            // An empty rectangle shows nothing, and glScissor rejects a negative size.
            if (x1 <= x0 || y1 <= y0) continue;
            // GL counts scissor rows from the bottom: with a height of 600, a clip from y 100 to
            // 150 starts at row 450 and is 50 high.
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(height) - y1),
                      static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
            const GLuint tex = textureName(cmd.GetTexID());
            if (tex != bound) {
                glBindTexture(GL_TEXTURE_2D, tex);
                bound = tex;
            }
            // Indices count from the command's own vertex offset within its list. If the lists
            // before hold 500 vertices and the offset is 0, index 3 means vertex 503 of the joined
            // buffer.
            const size_t base = vBase + cmd.VtxOffset;
            // Without base-vertex draws the attribute pointers move instead, and only when the
            // base changes.
            if (!gl::kBaseVertex && base != pointedAt) {
                pointAttributes(base);
                pointedAt = base;
            }
            const auto drawIndices = [&](unsigned from, unsigned count) {
                // The index position is a byte offset into the bound index buffer, hence the
                // multiplication by the index size.
                gl::drawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(count), indexType,
                                           reinterpret_cast<void*>((iBase + cmd.IdxOffset + from) * sizeof(ImDrawIdx)),
                                           static_cast<GLint>(base));
            };
            // The font atlas's commands hold text and plain shapes: each run with its own program.
            if (tex == font_ && plainProgram_) {
                plainColourRuns(list.VtxBuffer.Data + cmd.VtxOffset, list.IdxBuffer.Data + cmd.IdxOffset, cmd.ElemCount,
                                white, runs_);
                // A run's `first` counts from the command's first index, which drawIndices() adds
                // back.
                for (const GuiRun& run : runs_) {
                    const GLuint want = run.plain ? plainProgram_ : program_;
                    if (want != used) {
                        glUseProgram(want);
                        used = want;
                    }
                    drawIndices(run.first, run.count);
                }
                continue;
            }
            // The last font command may have ended on a plain run, and any other texture has to be
            // read.
            if (used != program_) {
                glUseProgram(program_);
                used = program_;
            }
            drawIndices(0, cmd.ElemCount);
        }
        vBase += static_cast<size_t>(list.VtxBuffer.Size);
        iBase += static_cast<size_t>(list.IdxBuffer.Size);
    }
    // The next frame starts with `pointedAt` at 0, so the vertex array must be left that way. This
    // needs it still bound.
    if (pointedAt != 0) pointAttributes(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

}  // namespace kestrel
