#include "platform/render/renderer.h"

#include "content/demo_scene.h"
#include "platform/core/registry.h"
#include "platform/core/screen.h"
#include "platform/render/camera.h"
#include "platform/render/gui_draw.h"
#include "platform/render/texture.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/window.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

struct Rgb {
    int r, g, b;
};

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void TearDown() override {
        close();
        world.scene().clear();
        Screen::setSize(1280, 720);
    }
    void open() {
        WindowOptions o;
        o.headless = true;
        o.width = 320;
        o.height = 200;
        window = std::make_unique<Window>(o);
        renderer = std::make_unique<Renderer>(window.get());
        world.engine().addSubsystem(window.get());
        world.engine().addSubsystem(renderer.get());
    }
    void close() {
        world.engine().removeSubsystem(renderer.get());
        world.engine().removeSubsystem(window.get());
        renderer.reset();
        window.reset();
    }
    bool gl() const { return renderer->hasGl(); }
    Camera& camera(const Vec3& pos, const Vec3& euler = {0, 0, 0}) {
        SceneObject& o = world.object("Camera");
        o.setTag("MainCamera");
        o.transform().setPosition(pos);
        o.transform().setEulerAngles(euler);
        return o.addComponent<Camera>();
    }
    MeshRenderer& box(const Vec3& pos, const Color& c, float size = 1) {
        static std::shared_ptr<Mesh> mesh = [] {
            MeshBuilder b;
            b.box({0, 0, 0}, {1, 1, 1}, Color::white());
            return b.build();
        }();
        SceneObject& o = world.object("Box");
        o.transform().setPosition(pos);
        o.transform().setLocalScale(Vec3(size));
        MeshRenderer& r = o.addComponent<MeshRenderer>();
        r.mesh = mesh;
        r.colour = c;
        return r;
    }
    // One frame, keeping its pixels.
    void capture() {
        renderer->captureNextFrame();
        world.step(1, 1.0 / 60);
    }
    // A GuiPainter (its red square at the top left) on a camera at the origin, captured.
    void paintGuiAndCapture();
    Rgb pixel(int x, int y) const {
        const auto& p = renderer->capturedPixels();
        const size_t i = (static_cast<size_t>(y) * renderer->capturedWidth() + x) * 4;
        return {p[i], p[i + 1], p[i + 2]};
    }

    TestWorld world;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
};

// Paints what UI screens do: an opaque and a half-clear rectangle, and a
// full-screen fade panel at alpha 0 (each on its own texture, so its own command).
class GuiPainter : public Component {
public:
    void update() override {
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        const ImTextureID font = ImGui::GetIO().Fonts->TexID;
        const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
        // Written as the UI writes its quads (ImGui's AddImage would skip it itself).
        dl->PushTextureID(nullptr);
        dl->PrimReserve(6, 4);
        dl->PrimRectUV(ImVec2(0, 0), ImVec2(float(Screen::width()), float(Screen::height())), white, white,
                       IM_COL32(0, 0, 0, 0));
        dl->PopTextureID();
        dl->AddImage(font, ImVec2(0, 0), ImVec2(40, 40), white, white, IM_COL32(255, 0, 0, 255));
        dl->AddImage(nullptr, ImVec2(100, 0), ImVec2(140, 40), white, white, IM_COL32(0, 0, 0, 128));
    }
};

void RendererTest::paintGuiAndCapture() {
    ComponentRegistry::add<GuiPainter>("RendererTestGuiPainter");
    camera({0, 0, 0});
    world.object("Hud").addComponent<GuiPainter>();
    capture();
}

}  // namespace

TEST_F(RendererTest, ImGuiContextAndFontExistWithOrWithoutGl) {
    ASSERT_NE(ImGui::GetCurrentContext(), nullptr);
    world.step();
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, static_cast<float>(Screen::width()));
    EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
    if (renderer->ownsGuiContext()) {
        // DejaVu at a readable size, not the fallback.
        EXPECT_NE(std::string(ImGui::GetFont()->GetDebugName()).find("DejaVu"), std::string::npos);
        EXPECT_GT(ImGui::GetFont()->FontSize, 20.0f);
    }
}

TEST_F(RendererTest, SkyAtTheTopAndAMeshInFrontCoversTheCentre) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    camera({0, 0, 0}, {0, 0, 0});
    box({0, 0, 6}, {0.9f, 0.1f, 0.1f});
    capture();
    ASSERT_EQ(renderer->capturedWidth(), Screen::width());
    const Rgb centre = pixel(Screen::width() / 2, Screen::height() / 2);
    EXPECT_GT(centre.r, centre.g + 40);
    EXPECT_GT(centre.r, centre.b + 40);
    // The sky above the horizon is the settings' blue gradient.
    const Rgb top = pixel(4, 2);
    EXPECT_GT(top.b, top.r);
    EXPECT_GT(top.b, 120);
    // Not one colour.
    std::set<int> colours;
    for (int y = 0; y < Screen::height(); y += 7)
        for (int x = 0; x < Screen::width(); x += 7) {
            Rgb p = pixel(x, y);
            colours.insert((p.r << 16) | (p.g << 8) | p.b);
        }
    EXPECT_GT(colours.size(), 3u);
}

TEST_F(RendererTest, LaterCamerasDrawOverEarlierOnesKeepingTheirPicture) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    Camera& back = camera({0, 0, 0});
    box({0, 0, 6}, {0.9f, 0.1f, 0.1f});
    // An overlay camera far away, seeing only a green box off to its left.
    Camera& front = camera({1000, 0, 0});
    front.depth = 1;
    back.depth = 0;
    box({997, 0, 8}, {0.1f, 0.9f, 0.1f});
    capture();
    const Rgb centre = pixel(Screen::width() / 2, Screen::height() / 2);
    EXPECT_GT(centre.r, centre.g + 40);  // the first camera's red box survives
    const Rgb left = pixel(Screen::width() / 2 - static_cast<int>(0.2f * Screen::width()), Screen::height() / 2);
    EXPECT_GT(left.g, left.r + 40);  // the overlay's green box on top
    EXPECT_EQ(Camera::current(), &front);
}

TEST_F(RendererTest, ManyRenderersOfOneMeshTakeOneDrawCall) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    camera({0, 0, -30});
    for (int i = 0; i < 100; ++i) box({(i % 10) - 5.0f, (i / 10) - 5.0f, 0}, Color::white(), 0.5f);
    world.step();
    EXPECT_EQ(renderer->stats().instances, 100);
    EXPECT_EQ(renderer->stats().drawCalls, 2);  // the sky and the boxes
}

TEST_F(RendererTest, UnseenFramesAreNotDrawnButACaptureIs) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    camera({0, 0, -30});
    box({0, 0, 0}, Color::white());
    renderer->setDrawUnseenFrames(false);
    world.step();
    EXPECT_EQ(renderer->stats().drawCalls, 0);
    EXPECT_EQ(Camera::current(), Camera::main());  // the cameras still run their pass
    renderer->captureNextFrame();
    world.step();
    EXPECT_EQ(renderer->stats().drawCalls, 2);
    renderer->setDrawUnseenFrames(true);
}

TEST_F(RendererTest, MeshesOutsideTheViewAreCulledAndDisabledOnesSkipped) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    camera({0, 0, 0});
    box({0, 0, 10}, Color::white());
    box({0, 0, -10}, Color::white());  // behind
    box({500, 0, 10}, Color::white());  // far off to the side
    MeshRenderer& off = box({1, 0, 10}, Color::white());
    off.setEnabled(false);
    world.step();
    EXPECT_EQ(renderer->stats().instances, 1);
    EXPECT_EQ(renderer->stats().culled, 2);
}

TEST_F(RendererTest, TheSkyFillsOnlyWhatMeshesLeaveEvenNearTheFarPlane) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    RenderSettings& rs = world.object("Look").addComponent<RenderSettings>();
    rs.fogStart = 1e5f;  // no fog: the box keeps its own colour however far
    rs.fogEnd = 2e5f;
    camera({0, 0, 0});
    box({0, 0, 1950}, {0.9f, 0.1f, 0.1f}, 300);  // 50 m short of the far plane
    capture();
    const Rgb centre = pixel(Screen::width() / 2, Screen::height() / 2);
    EXPECT_GT(centre.r, centre.b + 40);
    const Rgb top = pixel(4, 2);
    EXPECT_GT(top.b, top.r);  // and the sky around it
}

TEST_F(RendererTest, TheSunIsABrightDiscWithAGlowTowardTheLight) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    // No Light in the scene: the sun stands against the default light direction.
    Camera& cam = camera({0, 0, 0});
    cam.transform().lookAt(-glm::normalize(Vec3(0.4f, -0.75f, 0.5f)));
    capture();
    const int cx = Screen::width() / 2, cy = Screen::height() / 2;
    const Rgb disc = pixel(cx, cy);
    EXPECT_GT(disc.r + disc.g + disc.b, 3 * 235);
    // The glow fades out across the screen: a quarter-width off, brighter than at the edge.
    auto sum = [](Rgb p) { return p.r + p.g + p.b; };
    const Rgb nearSun = pixel(cx + Screen::width() / 4, cy), edge = pixel(Screen::width() - 2, cy);
    EXPECT_LT(sum(nearSun), sum(disc) - 60);
    EXPECT_GT(sum(nearSun), sum(edge));
}

TEST_F(RendererTest, TranslucentMeshesMixWithTheSkyBehindThem) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    camera({0, 0, 0});
    capture();
    const Rgb sky = pixel(Screen::width() / 2, Screen::height() / 2);
    box({0, 0, 6}, {0.9f, 0.1f, 0.1f, 0.5f});
    capture();
    const Rgb mixed = pixel(Screen::width() / 2, Screen::height() / 2);
    // Redder than the sky, yet the sky's blue still shows through.
    EXPECT_GT(mixed.r - mixed.b, sky.r - sky.b + 40);
    EXPECT_GT(mixed.b, 40);
}

TEST_F(RendererTest, MeshPartsOutsideTheViewAreLeftOut) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    MeshBuilder b;
    b.startPart();
    b.box({0, 0, 10}, {2, 2, 2}, {0.1f, 0.9f, 0.1f});   // ahead: 12 triangles
    b.startPart();
    b.box({0, 0, -10}, {2, 2, 2}, Color::white());       // behind
    b.box({0, 0, -14}, {2, 2, 2}, Color::white());
    auto mesh = b.build();
    ASSERT_EQ(mesh->parts().size(), 2u);
    camera({0, 0, 0});
    SceneObject& o = world.object("Ground");
    o.addComponent<MeshRenderer>().mesh = mesh;
    capture();
    EXPECT_EQ(renderer->stats().triangles, 12);
    EXPECT_EQ(renderer->stats().drawCalls, 2);  // the sky and the part ahead
    const Rgb centre = pixel(Screen::width() / 2, Screen::height() / 2);
    EXPECT_GT(centre.g, centre.r + 40);
    // Turned round, only the other part is drawn; with no part in view the mesh is culled.
    o.transform().setEulerAngles({0, 180, 0});
    world.step();
    EXPECT_EQ(renderer->stats().triangles, 24);
    o.transform().setPosition({0, 500, 0});
    world.step();
    EXPECT_EQ(renderer->stats().triangles, 0);
    EXPECT_EQ(renderer->stats().culled, 1);
}

TEST_F(RendererTest, GuiDrawsOverTheSceneAndClearPanelsCostNoDrawCall) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    paintGuiAndCapture();
    const Rgb inRect = pixel(20, 20);
    EXPECT_GT(inRect.r, 200);
    EXPECT_LT(inRect.g, 60);
    const Rgb half = pixel(120, 20);  // half-transparent black over the sky
    const Rgb sky = pixel(220, 20);
    EXPECT_LT(half.b, sky.b - 40);
    EXPECT_GT(half.b, 20);
    // The full-screen clear panel left nothing to draw: two rectangles, two draws.
    EXPECT_EQ(renderer->stats().guiDrawCalls, 2);
}

// What can be remade leaves the CPU once on the GPU, and a new context (a new window,
// or a lost one on a phone) still draws it.
TEST_F(RendererTest, RemakableMeshesAndPicturesLeaveTheCpuAndComeBackInANewContext) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    auto makeMesh = [] {
        MeshBuilder b;
        b.box({0, 0, 0}, {1, 1, 1}, {0.9f, 0.1f, 0.1f});
        return b.build();
    };
    int meshesMade = 0;
    auto mesh = makeMesh();
    mesh->setSource([&] {
        ++meshesMade;
        return makeMesh();
    });
    auto makePicture = [] { return std::make_shared<Texture>(2, 2, std::vector<uint8_t>(16, 200)); };
    auto picture = makePicture();
    picture->setSource(makePicture);
    camera({0, 0, 0});
    SceneObject& o = world.object("Box");
    o.transform().setPosition({0, 0, 6});
    o.addComponent<MeshRenderer>().mesh = mesh;
    auto red = [this] {
        const Rgb c = pixel(Screen::width() / 2, Screen::height() / 2);
        return c.r > c.g + 40 && c.r > c.b + 40;
    };

    capture();
    EXPECT_TRUE(red());
    EXPECT_FALSE(mesh->verticesResident());
    EXPECT_NE(picture->gpuHandle(), 0u);
    EXPECT_FALSE(picture->pixelsResident());
    EXPECT_EQ(meshesMade, 0);

    close();
    open();
    ASSERT_TRUE(gl());
    capture();
    EXPECT_TRUE(red());
    EXPECT_EQ(meshesMade, 1);
    EXPECT_FALSE(mesh->verticesResident());  // uploaded again, and dropped again
    EXPECT_NE(picture->gpuHandle(), 0u);
    EXPECT_EQ(picture->pixel(1, 1), 0xc8c8c8c8u);
}

// The font atlas's CPU pixels go once uploaded; a second GUI drawer on the same atlas
// builds them again, every size from the one copy of the face the sizes share, and
// draws with them.
TEST_F(RendererTest, TheFontAtlasLeavesTheCpuAndIsRebuiltForASecondDrawer) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    EXPECT_EQ(atlas.TexPixelsRGBA32, nullptr);
    EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
    EXPECT_TRUE(atlas.IsBuilt());
    const ImVec2 white = atlas.TexUvWhitePixel;
    std::vector<ImFontGlyph> before;
    for (ImFont* f : atlas.Fonts) before.push_back(*f->FindGlyph('W'));

    GuiDraw second;
    ASSERT_TRUE(second.init());
    EXPECT_NE(atlas.TexID, nullptr);
    EXPECT_EQ(atlas.TexPixelsRGBA32, nullptr);
    EXPECT_FLOAT_EQ(atlas.TexUvWhitePixel.x, white.x);
    EXPECT_FLOAT_EQ(atlas.TexUvWhitePixel.y, white.y);
    ASSERT_EQ(atlas.Fonts.Size, static_cast<int>(before.size()));
    for (int i = 0; i < atlas.Fonts.Size; ++i) {
        const ImFontGlyph& g = *atlas.Fonts[i]->FindGlyph('W');
        SCOPED_TRACE(atlas.Fonts[i]->FontSize);
        EXPECT_FLOAT_EQ(g.AdvanceX, before[i].AdvanceX);
        EXPECT_FLOAT_EQ(g.X1 - g.X0, before[i].X1 - before[i].X0);
        EXPECT_FLOAT_EQ(g.U0, before[i].U0);
        EXPECT_FLOAT_EQ(g.V1, before[i].V1);
    }
    // The red square drawn from the rebuilt atlas's white pixel (see GuiPainter).
    paintGuiAndCapture();
    const Rgb inRect = pixel(20, 20);
    EXPECT_GT(inRect.r, 200);
    EXPECT_LT(inRect.g, 60);
    second.release();
}

TEST_F(RendererTest, CurrentCameraIsTheLastDrawnByDepth) {
    Camera& a = camera({0, 0, 0});
    Camera& b = camera({0, 5, 0});
    a.depth = 3;
    b.depth = 1;
    world.step();
    EXPECT_EQ(Camera::current(), &a);
    EXPECT_EQ(renderer->stats().cameras, 2);
    a.setEnabled(false);
    EXPECT_EQ(Camera::current(), nullptr);  // a disabled camera is not rendering
    world.step();
    EXPECT_EQ(Camera::current(), &b);
    b.setEnabled(false);
    world.step();
    EXPECT_EQ(Camera::current(), nullptr);
}

TEST_F(RendererTest, ParticlesDrawInOneCallPerBlendMode) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    camera({0, 0, -20});
    for (int i = 0; i < 3; ++i) {
        SceneObject& o = world.object("Fx");
        o.addComponent<ParticleSystem>().applyPreset(i == 0 ? ParticlePreset::Smoke : ParticlePreset::Fire);
    }
    world.step(10, 0.05);
    EXPECT_GT(renderer->stats().particles, 0);
    EXPECT_EQ(renderer->stats().drawCalls, 3);  // sky, blended, additive
}

// Blended particles cover what is behind them: the near puff shows over the far one
// whichever system came first.
TEST_F(RendererTest, BlendedParticlesAreDrawnFarToNear) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    camera({0, 0, -20});
    auto puff = [&](const char* name, float z, Color c) {
        SceneObject& o = world.object(name);
        o.transform().setPosition({0, 0, z});
        auto& ps = o.addComponent<ParticleSystem>();
        ps.playOnAwake = false;
        ps.rate = 0;
        ps.speed = 0;
        ps.speedVariation = 0;
        ps.lifetime = 100;
        ps.lifetimeVariation = 0;
        ps.startSize = ps.endSize = 12;
        ps.startColour = ps.endColour = c;
        return &ps;
    };
    ParticleSystem* nearPuff = puff("Near", -10, {1, 0, 0, 0.95f});
    ParticleSystem* farPuff = puff("Far", 10, {0, 0, 1, 0.95f});
    world.step();
    nearPuff->Emit(1);
    farPuff->Emit(1);
    capture();
    const Rgb c = pixel(renderer->capturedWidth() / 2, renderer->capturedHeight() / 2);
    EXPECT_GT(c.r, 200);
    EXPECT_LT(c.b, 40);
}

TEST_F(RendererTest, DemoSceneDrawsInUnder200DrawCalls) {
    buildDemoScene(world.scene(), World::Ocean);
    world.step(30, 1.0 / 60);
    const RenderStats& s = renderer->stats();
    EXPECT_EQ(s.cameras, 1);
    if (!gl()) GTEST_SKIP() << "no GL context";
    EXPECT_GT(s.instances, 20);
    EXPECT_LT(s.drawCalls + s.guiDrawCalls, 200);
    EXPECT_GT(s.guiDrawCalls, 0);  // the demo's HUD text
}

TEST_F(RendererTest, ScreenshotIsAPngOfTheFrame) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    buildDemoScene(world.scene(), World::Desert);
    world.step(5, 1.0 / 60);
    const std::string path = (std::filesystem::temp_directory_path() / "kestrel_render_test" / "shot.png").string();
    std::filesystem::remove(path);
    renderer->requestScreenshot(path);
    world.step();
    EXPECT_EQ(renderer->screenshotsWritten(), 1);
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, Screen::width());
    EXPECT_EQ(h, Screen::height());
    // The top row is sky, the bottom row the ground seen from above: they differ.
    const unsigned char* top = data + 4 * (w / 2);
    const unsigned char* bottom = data + 4 * (static_cast<size_t>(h - 1) * w + w / 2);
    EXPECT_GT(std::abs(top[0] - bottom[0]) + std::abs(top[1] - bottom[1]) + std::abs(top[2] - bottom[2]), 30);
    EXPECT_EQ(top[3], 255);
    stbi_image_free(data);
}

TEST_F(RendererTest, ScreenshotToAnUnwritablePathLogsAnError) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    camera({0, 0, 0});
    renderer->requestScreenshot("/proc/kestrel-no/shot.png");
    world.step();
    EXPECT_EQ(renderer->screenshotsWritten(), 0);
    EXPECT_TRUE(TestWorld::loggedError("not written"));
    EXPECT_FALSE(renderer->screenshotPending());
}

// Headless with nobody looking, the components' GUI hooks (which only draw) are
// not run; without the renderer they are.
TEST(RendererNoGl, UnseenFramesSkipTheComponentsGuiHooks) {
    struct GuiCounter : Component {
        int calls = 0;
        void onGui() override { ++calls; }
    };
    TestWorld world;
    auto& hud = world.object("Hud").addComponent<GuiCounter>();
    world.step();
    EXPECT_EQ(hud.calls, 1);
    {
        Renderer r(nullptr);
        world.engine().addSubsystem(&r);
        world.step(2);
        EXPECT_EQ(hud.calls, r.ownsGuiContext() ? 1 : 3);
        world.engine().removeSubsystem(&r);
    }
    world.step();
    EXPECT_GE(hud.calls, 2);
}

TEST(RendererNoGl, EverythingButDrawingRuns) {
    TestWorld world;
    Renderer r(nullptr);
    world.engine().addSubsystem(&r);
    SceneObject& o = world.object("Camera");
    Camera& c = o.addComponent<Camera>();
    world.step(3);
    EXPECT_FALSE(r.hasGl());
    EXPECT_EQ(Camera::current(), &c);
    EXPECT_NE(ImGui::GetCurrentContext(), nullptr);
    r.requestScreenshot("/tmp/kestrel-never.png");
    world.step();
    EXPECT_TRUE(TestWorld::loggedError("no OpenGL context"));
    world.engine().removeSubsystem(&r);
}
