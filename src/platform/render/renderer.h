#pragma once
// The forward renderer and the owner of the Dear ImGui context.
//
// Per frame (as a subsystem added right after the Window):
//   beginFrame  ImGui's new frame (after the window has polled the events), with
//               DisplaySize = Screen's size in pixels
//   render      every enabled Camera by depth: sky gradient, opaque meshes
//               (instanced, one draw call per mesh), blended meshes, particles
//   endFrame    ImGui's draw data, a requested screenshot, then the buffer swap
//
// The 3D scene is drawn in render(); the UI and GUI then add to
// ImGui::GetBackgroundDrawList() in their own render()/GUI pass; overlays that
// must cover everything (busy indicator, advertisements) use
// ImGui::GetForegroundDrawList(); all is drawn at endFrame. ImGui's coordinates
// are Screen pixels with the origin top-left. The font is DejaVu Sans (ImGui's
// built-in font when the file is missing); without GL the context and its font
// atlas are still made, so UI code runs the same way headless.
//
// Lighting is computed per vertex: the meshes are flat-shaded facets, so per-pixel
// light would look the same and cost far more on a software rasteriser.

#include "platform/core/engine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class Window;
class Camera;
class GuiDraw;

struct RenderStats {
    int drawCalls = 0;      // 3D draw calls (sky, mesh batches, particles)
    int guiDrawCalls = 0;   // ImGui draw commands
    int instances = 0;      // meshes drawn after culling
    int culled = 0;         // meshes outside every camera's view
    int64_t triangles = 0;
    int particles = 0;
    int cameras = 0;
};

class Renderer : public Subsystem {
public:
    // `window` may be null or have no GL: everything but drawing still runs. The
    // window must outlive the renderer (its GL context holds the GUI's textures).
    explicit Renderer(Window* window);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    static Renderer* current();

    bool hasGl() const;
    // This frame is rasterised: there is GL and someone will see the picture.
    bool drawsThisFrame() const { return hasGl() && (drawUnseen_ || captureNext_ || !screenshotPath_.empty()); }
    // False when an ImGui context existed before this renderer (a test's); the
    // renderer then uses it as it is, fonts included.
    bool ownsGuiContext() const { return ownsImGui_; }
    // Of the last whole frame.
    const RenderStats& stats() const { return last_; }

    // Writes a PNG of this frame (or the next, if this one's end has passed) at the
    // frame's end. Errors are logged; returns via screenshotWritten().
    void requestScreenshot(std::string path);
    bool screenshotPending() const { return !screenshotPath_.empty(); }
    int screenshotsWritten() const { return screenshotsWritten_; }
    // Keeps a copy of the next frame's pixels (RGBA8, rows top-down) for tests.
    void captureNextFrame() { captureNext_ = true; }
    // With this off, frames are drawn only when a screenshot or capture wants them: a
    // headless run with nobody looking spends nothing on rasterising (llvmpipe's
    // threads and buffers are most of such a run's time and memory otherwise).
    void setDrawUnseenFrames(bool on) { drawUnseen_ = on; }
    const std::vector<uint8_t>& capturedPixels() const { return captured_; }
    int capturedWidth() const { return capturedW_; }
    int capturedHeight() const { return capturedH_; }

    // Waits until the GPU has drawn everything asked of it (benchmarks).
    void finish();

    void beginFrame() override;
    void render() override;
    void endFrame() override;
    bool guiSeen() const override { return !guiSkipped_; }

private:
    struct Gpu;
    void renderCamera(Camera& camera, bool first);
    void readBackBuffer(std::vector<uint8_t>& out, int& w, int& h);

    Window* window_;
    std::unique_ptr<Gpu> gpu_;
    bool ownsImGui_ = false;
    std::unique_ptr<GuiDraw> gui_;
    bool inImGuiFrame_ = false;
    bool guiSkipped_ = false;  // this frame has no ImGui frame: nobody sees it
    RenderStats stats_, last_;
    std::string screenshotPath_;
    int screenshotsWritten_ = 0;
    bool captureNext_ = false;
    bool drawUnseen_ = true;
    std::vector<uint8_t> captured_;
    int capturedW_ = 0, capturedH_ = 0;
    int mouseListener_ = 0;
    Renderer* previous_ = nullptr;
};

// Writes RGBA8 pixels (rows top-down) as a PNG; false (and an error logged) on failure.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace kestrel
