#pragma once
// Draws Dear ImGui's draw data with OpenGL 3.3 (in place of ImGui's own OpenGL
// backend). It fills one vertex and one index buffer per frame with every list's
// data, where the stock backend refills a buffer per list: on Mesa's software
// rasteriser each refill of a buffer that an earlier draw of the frame still reads
// waits for all drawing queued before it, which made the GUI cost as much as the 3D
// scene. It also owns the font atlas's texture (ImTextureID: a GL texture name).

#include "platform/render/gl.h"

#include <imgui.h>

#include <vector>

namespace kestrel {

// A run of a draw command's triangles, all plain colour (every corner on the font atlas's
// white texel) or not: plain ones are drawn without reading the texture.
struct GuiRun {
    unsigned first = 0, count = 0;  // indices, from the command's first
    bool plain = false;
};
// The command's `count` indices (whole triangles) into `vertices`, as runs in order.
void plainColourRuns(const ImDrawVert* vertices, const ImDrawIdx* indices, unsigned count, ImVec2 white,
                     std::vector<GuiRun>& out);

class GuiDraw {
public:
    // Needs a current GL 3.3 context and an ImGui context whose font atlas can be
    // built; false (and an error logged) when the shaders do not build.
    bool init();
    // Frees the GL objects; the font atlas's texture id is cleared.
    void release();
    // The draw data in the current framebuffer of `width` x `height` pixels.
    void render(const ImDrawData& data, int width, int height);
    bool ready() const { return program_ != 0; }

private:
    GLuint program_ = 0, plainProgram_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, font_ = 0;
    GLint proj_ = -1, tex_ = -1, plainProj_ = -1;
    std::vector<unsigned char> vertices_, indices_;
    std::vector<GuiRun> runs_;
};

}  // namespace kestrel
