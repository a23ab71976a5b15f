/*
 * Builds a whole demo world in code and registers it as three scenes: ocean, snow and desert.
 * buildDemoScene makes the land, targets and jet before the camera and HUD, because the chase
 * camera, the heading label and the altitude bar each hold a Ref to the jet. After that the
 * components run on their own: DemoFlyer derives its pose from the clock, DemoChaseCamera trails
 * behind it in lateUpdate, and the HUD parts read the jet's transform. Scenery positions come from
 * a hash instead of a random generator, so each try lands on the same spot in every build.
 */
#include "content/demo_scene.h"

#include "platform/core/core.h"
#include "platform/core/screen.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/gui/draw_list.h"
#include "platform/gui/gui.h"
#include "platform/render/texture.h"
#include "platform/ui/sprite.h"
#include "platform/ui/widgets.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

// Flies its object round a circle, banking into the turn and rising and falling
// gently. Angles in radians, speeds in radians per second.
class DemoFlyer : public Component {
public:
    Vec3 centre{0, 120, 0};
    float radius = 380.0f;
    float angularSpeed = 0.16f;  // about 60 m/s on the default circle
    // Angle at time zero. Angle 0 lies on the +z side of the centre and a quarter turn on the +x
    // side.
    float phase = 0.0f;
    // The height follows sin(2a), so a lap has two rises and two dips, each this far from
    // centre.y.
    float climb = 25.0f;         // metres up and down over a lap
    float bank = 32.0f;          // degrees

    // start and update do the same work, because the pose depends on the clock alone and nothing
    // is carried from frame to frame.
    void start() override { place(); }
    void update() override { place(); }

private:
    void place() {
        // Taken from total time, not from summed frame steps, so the frame rate cannot make the
        // path drift. With phase 0.4 and 0.16 rad/s the angle is 2.0 after 10 s.
        const float a = phase + angularSpeed * static_cast<float>(Time::time());
        const float dir = angularSpeed >= 0 ? 1.0f : -1.0f;
        const Vec3 p = centre + Vec3(std::sin(a) * radius, climb * std::sin(2 * a), std::cos(a) * radius);
        // The time derivative of p divided by the absolute angularSpeed; it is normalised below,
        // so its length does not matter. dir keeps the sign, which turns the nose round for a
        // flyer going the other way, and a speed of 0 counts as forward.
        const Vec3 v = Vec3(std::cos(a) * dir * radius, 2 * climb * std::cos(2 * a) * dir, -std::sin(a) * dir * radius);
        transform().setPosition(p);
        // The circle's centre is on the right when flying clockwise seen from above.
        transform().setRotation(math::lookRotation(math::normalize(v)) * math::euler({0, 0, -bank * dir}));
    }
};

// Sits behind, above and to one side of its target and follows it with a lag
// of about a third of a second.
class DemoChaseCamera : public Component {
public:
    Ref<SceneObject> target;
    float distance = 15.0f;
    float height = 3.5f;
    float side = -9.0f;      // metres to the target's right; negative: its left
    float lookAhead = 6.0f;
    float stiffness = 3.0f;  // per second

    // A factor of 1 jumps straight to the wanted spot, so the view does not begin with a sweep
    // from wherever the camera was created.
    void start() override { follow(1.0f); }
    // The exponential keeps the lag the same at any frame rate: two steps of dt leave the same
    // share of the gap as one step of 2 dt. At 60 frames a second it closes 1 - exp(-0.05), about
    // 4.9 %, of the gap per frame.
    void lateUpdate() override { follow(1.0f - std::exp(-stiffness * Time::deltaTime())); }

private:
    void follow(float k) {
        SceneObject* t = target.get();
        // Without a target the camera keeps its last pose.
        if (!t) return;
        const Transform& tt = t->transform();
        Vec3 flat = tt.forward();
        // Keeps 30 % of the vertical part, so the camera swings up and down less than the target's
        // nose does. The target must not point straight up or down: flat would then be parallel to
        // the up axis and the cross product below would be zero.
        flat.y *= 0.3f;
        flat = math::normalize(flat);
        // Up cross forward gives the target's right: (0, 0, 1) gives (1, 0, 0). Roll plays no
        // part, so the offset stays level while the jet banks.
        const Vec3 across = math::normalize(math::cross(Vec3(0, 1, 0), flat));
        const Vec3 wanted = tt.position() - flat * distance + across * side + Vec3(0, height, 0);
        transform().setPosition(math::lerp(transform().position(), wanted, k));
        // The position lags but the aim does not, so the view stays on a point just ahead of the
        // target however far the camera trails.
        transform().lookAt(tt.position() + tt.forward() * lookAhead);
    }
};

// Frame rate and draw calls in the top-left corner, through the GUI's draw list.
class DemoHud : public Component {
public:
    void onGui() override {
        if (!draw::active()) return;  // no GUI frame: nobody would see it
        const Renderer* r = Renderer::current();
        const float dt = Time::unscaledDeltaTime();
        // A running mean that takes a tenth of each new frame; the first frame sets it outright.
        // From a steady 16.7 ms, one 33.3 ms frame moves it to 18.3 ms, so the display drops from
        // 60 to 55 fps, not to 30.
        smoothed_ = smoothed_ <= 0 ? dt : smoothed_ * 0.9f + dt * 0.1f;
        const std::string text =
            fmt::format("KESTREL  {:.0f} fps  {} draw calls", smoothed_ > 0 ? 1.0f / smoothed_ : 0.0f,
                        r ? r->stats().drawCalls + r->stats().guiDrawCalls : 0);
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        // Sizes are written for a screen 720 high and scaled from there: at 1080, s is 1.5 and the
        // box is 630 by 60 pixels.
        const float s = Screen::height() / 720.0f;
        dl->AddRectFilled({12 * s, 12 * s}, {12 * s + 420 * s, 12 * s + 40 * s}, IM_COL32(10, 20, 30, 140), 6 * s);
        dl->AddText(ImGui::GetFont(), 24 * s, {24 * s, 20 * s}, IM_COL32(235, 240, 245, 255), text.c_str());
    }

private:
    float smoothed_ = 0;
};

// The immediate-mode half of the HUD: a crosshair at the screen centre and a
// heading label turned with the jet's bank, through the recorded GUI.
class DemoGuiHud : public Component {
public:
    Ref<SceneObject> jet;
    void onGui() override {
        const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
        const float size = 64 * h / 720.0f;
        // Drawn ahead of the jet test, so the crosshair stays when the jet is gone and the heading
        // label is not drawn.
        GUI::DrawTexture({w / 2 - size / 2, h / 2 - size / 2, size, size}, Assets::find<Texture>("crosshair"));
        SceneObject* j = jet.get();
        if (!j) return;
        const Vec3 e = j->transform().eulerAngles();
        // The GUI matrix is shared state: it must be put back after the label, or whatever is
        // drawn next would be turned as well.
        const glm::mat3 saved = GUI::matrix();
        const Vec2 pivot(w / 2, h / 2 + size);
        GUI::RotateAroundPivot(-math::deltaAngle(0, e.z), pivot);
        GuiStyle style;
        style.alignment = TextAnchor::MiddleCenter;
        style.fontSize = 22 * h / 720.0f;
        style.textColor = {0.6f, 1.0f, 0.6f, 1.0f};
        // The box is centred on the pivot, so the text turns about its own middle. The yaw is
        // padded to three digits: 7.4 shows as HDG 007.
        GUI::Label({pivot.x - 120, pivot.y - 16, 240, 32}, fmt::format("HDG {:03.0f}", e.y), style);
        GUI::setMatrix(saved);
    }
};

// Moves a filled bar to show the jet's height over the sea, as a fuel or health
// bar would show its value.
class DemoBar : public Component {
public:
    Ref<SceneObject> jet;
    Ref<Image> fill;
    Ref<Text> label;
    void update() override {
        SceneObject* j = jet.get();
        // The fill is required, while the label is optional and tested separately.
        if (!j || !fill) return;
        // 300 m fills the bar and 150 m fills half of it. The text below is not clamped, so at 450
        // m the bar is simply full while the label reads ALT 450 m.
        const float k = math::clamp01(j->transform().position().y / 300.0f);
        fill->fillAmount = k;
        if (label) label->text = fmt::format("ALT {:.0f} m", j->transform().position().y);
    }
};

// Makes a UI object pinned to one point of its parent. Both anchors are the same point, so the
// size delta is the full size and does not stretch with the parent.
SceneObject& uiObject(Scene& s, const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    SceneObject& o = s.createObject(name, parent);
    RectTransform& rt = o.addComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.setAnchoredPosition(pos);
    rt.setSizeDelta(size);
    return o;
}

// Sets position and rotation in world space, so callers pass world coordinates even when they give
// a parent. The mesh is looked up by name, so it has to be registered beforehand.
SceneObject& meshObject(Scene& s, const std::string& name, const char* mesh, const Vec3& pos,
                        const Quat& rot = math::kIdentity, SceneObject* parent = nullptr) {
    SceneObject& o = s.createObject(name, parent);
    o.transform().setPosition(pos);
    o.transform().setRotation(rot);
    o.addComponent<MeshRenderer>().mesh = Assets::find<Mesh>(mesh);
    return o;
}

// Maps a pair of integers to a repeatable value from 0 to 1, both ends included, in steps of
// 1/65535. Different salts give one index separate values, so a tree's position, size and turn do
// not follow each other. The products rely on unsigned 32-bit wrap-around.
float hashUnit(int i, int salt) {
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ static_cast<uint32_t>(salt) * 40503u;
    h = (h ^ (h >> 15)) * 2246822519u;
    h ^= h >> 13;
    return (h & 0xffff) / 65535.0f;
}

}  // namespace

bool buildDemoScene(Scene& s, World world) {
    // Must come first, as meshObject finds its meshes by name.
    registerMeshes();
    // Height of the airfield: the airport and the targets stand on it, and the circuit height is
    // measured from it.
    const float ground = terrainHeight(world, 0, 0);

    SceneObject& env = s.createObject("Environment");
    applyWorldLook(env.addComponent<RenderSettings>(), world);
    SceneObject& sun = s.createObject("Sun", &env);
    sun.transform().setRotation(math::euler({38, 40, 0}));
    Light& light = sun.addComponent<Light>();
    light.intensity = 1.05f;

    const char* terrain = world == World::Ocean ? "TerrainOcean" : world == World::Snow ? "TerrainSnow" : "TerrainDesert";
    meshObject(s, "Terrain", terrain, {0, 0, 0}, math::kIdentity, &env);
    meshObject(s, "Airport", "Airport", {0, ground, 0}, math::kIdentity, &env);

    // Scenery: trees (or rocks in the desert) scattered where the land suits them.
    SceneObject& scenery = s.createObject("Scenery", &env);
    int placed = 0;
    // A rejected try uses up an index but not a place, so names run on without gaps. The cap on
    // tries ends the loop where little land fits, with fewer than 260 objects.
    for (int i = 0; i < 4000 && placed < 260; ++i) {
        const float x = (hashUnit(i, 1) - 0.5f) * 2400.0f, z = (hashUnit(i, 2) - 0.5f) * 2400.0f;
        if (std::abs(x) < 160 && std::abs(z) < 450) continue;  // keep the airfield clear
        const float h = terrainHeight(world, x, z);
        // Sum of the height changes over 4 m along x and along z. Heights of 10, 11 and 11.5 give
        // 2.5, which passes the ocean limit of 3 but not the snow limit, which must be below 2.5.
        const float slope = std::abs(terrainHeight(world, x + 4, z) - h) + std::abs(terrainHeight(world, x, z + 4) - h);
        const bool fits = world == World::Ocean ? (h > 7 && h < 70 && slope < 3)
                        : world == World::Snow  ? (h > 20 && h < 160 && slope < 2.5f)
                                                : (slope < 2 && hashUnit(i, 5) < 0.3f);
        if (!fits) continue;
        // From 0.8 to 1.6 for trees; the desert factor of 2.5 below makes rocks 2 to 4.
        const float scale = 0.8f + hashUnit(i, 3) * 0.8f;
        SceneObject& t = meshObject(s, fmt::format("Tree{}", placed), world == World::Desert ? "Rock" : "Tree",
                                    {x, h - 0.2f, z}, math::euler({0, hashUnit(i, 4) * 360.0f, 0}), &scenery);
        t.transform().setLocalScale(Vec3(scale * (world == World::Desert ? 2.5f : 1.0f)));
        ++placed;
    }

    // Ground targets beside the apron; one tank burns.
    SceneObject& targets = s.createObject("Targets");
    // The targets share the airfield's height instead of sampling the terrain under each one.
    const Vec3 base(170, ground, -120);
    for (int i = 0; i < 4; ++i) meshObject(s, fmt::format("FuelTank{}", i), "FuelTank", base + Vec3(i * 9.0f, 0, 0), math::kIdentity, &targets);
    for (int i = 0; i < 3; ++i)
        meshObject(s, fmt::format("GunPost{}", i), "GunPost", base + Vec3(-30.0f + i * 40.0f, 0, 60 + i * 15.0f),
                   math::euler({0, 200.0f + i * 30, 0}), &targets);
    meshObject(s, "Bunker", "Bunker", base + Vec3(50, 0, 30), math::kIdentity, &targets);
    SceneObject& fire = s.createObject("Fire", &targets);
    // An x offset of 27 is that of the last tank, as 3 * 9 = 27; the smoke starts 1.5 m above the
    // fire.
    fire.transform().setPosition(base + Vec3(27, 5.5f, 0));
    // Turning -90 degrees about x points the object's z axis straight up.
    fire.transform().setRotation(math::euler({-90, 0, 0}));
    fire.addComponent<ParticleSystem>().applyPreset(ParticlePreset::Fire);
    SceneObject& smoke = s.createObject("Smoke", &targets);
    smoke.transform().setPosition(base + Vec3(27, 7.0f, 0));
    smoke.transform().setRotation(math::euler({-90, 0, 0}));
    ParticleSystem& sm = smoke.addComponent<ParticleSystem>();
    sm.applyPreset(ParticlePreset::Smoke);
    // Set after applyPreset, so that these values replace the preset's.
    sm.rate = 18;
    sm.lifetime = 6;
    sm.endSize = 14;

    // The player's jet on its circuit, with a faint exhaust trail.
    // High enough to clear every hill under the widest circuit.
    float highest = ground;
    for (int i = 0; i < 90; ++i)
        for (float r : {380.0f, 420.0f, 500.0f}) {
            // Samples every 4 degrees, with the same sine and cosine layout as DemoFlyer uses for
            // its path.
            const float a = 2 * math::kPi * i / 90;
            highest = std::max(highest, terrainHeight(world, std::sin(a) * r, std::cos(a) * r));
        }
    // At least 130 above the airfield and 70 above the highest sample. With ground 5 and highest
    // 40 the height is 135; with highest 90 it is 160. The jet's own climb then takes it 25 below
    // and above that.
    const Vec3 circuit(0, std::max(ground + 130, highest + 70), 0);
    SceneObject& jet = meshObject(s, "PlayerJet", world == World::Desert ? "JetGun" : "JetMissile", circuit);
    jet.setTag("Player");
    DemoFlyer& fly = jet.addComponent<DemoFlyer>();
    fly.centre = circuit;
    fly.phase = 0.4f;
    SceneObject& exhaust = s.createObject("Exhaust", &jet);
    // Local to the jet, so the trail moves and banks with it: 7.9 behind its origin, with the z
    // axis turned to face backwards.
    exhaust.transform().setLocalPosition({0, 0, -7.9f});
    exhaust.transform().setLocalRotation(math::euler({0, 180, 0}));
    ParticleSystem& trail = exhaust.addComponent<ParticleSystem>();
    trail.applyPreset(ParticlePreset::Trail);
    trail.startColour = {0.85f, 0.85f, 0.85f, 0.35f};
    trail.startSize = 0.8f;
    trail.endSize = 3.0f;

    // Three enemies on wider circuits the other way round.
    for (int i = 0; i < 3; ++i) {
        SceneObject& e = meshObject(s, fmt::format("Enemy{}", i), "EnemyJet", circuit);
        e.setTag("Enemy");
        DemoFlyer& f = e.addComponent<DemoFlyer>();
        // Each enemy gets its own centre, height and radius: the third is shifted by (120, 50,
        // -80) and flies at radius 500.
        f.centre = circuit + Vec3(60.0f * i, 20.0f + 15.0f * i, -40.0f * i);
        f.radius = 420.0f + 40.0f * i;
        // The negative sign reverses the lap, and with it the nose and the bank in
        // DemoFlyer::place.
        f.angularSpeed = -0.13f;
        f.phase = 0.9f + 0.35f * i;
    }

    SceneObject& cam = s.createObject("Main Camera");
    cam.setTag("MainCamera");
    Camera& c = cam.addComponent<Camera>();
    c.fieldOfView = 55;
    c.farClipPlane = 2600;
    cam.addComponent<AudioListener>();
    cam.addComponent<DemoChaseCamera>().target = Ref<SceneObject>(&jet);

    s.createObject("Hud").addComponent<DemoHud>();
    s.createObject("GuiHud").addComponent<DemoGuiHud>().jet = Ref<SceneObject>(&jet);

    // The retained half: a panel in the bottom-left with a picture, a filled bar and a text.
    SceneObject& canvas = s.createObject("Canvas");
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>();
    SceneObject& panel = uiObject(s, "Panel", &canvas, {0, 0}, {170, 80}, {320, 120});
    Image& frame = panel.addComponent<Image>();
    frame.sprite = Assets::find<Sprite>("panel_frame");
    frame.color = {1, 1, 1, 0.85f};
    SceneObject& icon = uiObject(s, "Icon", &panel, {0, 0.5f}, {45, 0}, {64, 64});
    icon.addComponent<Image>().sprite = Assets::find<Sprite>("lock_icon");
    SceneObject& back = uiObject(s, "BarBack", &panel, {0.5f, 0.5f}, {40, -22}, {200, 22});
    back.addComponent<Image>().color = {0.1f, 0.12f, 0.15f, 0.9f};
    // Same anchor, offset and size as BarBack, so the dark backing marks the full length of the
    // bar.
    SceneObject& bar = uiObject(s, "Bar", &panel, {0.5f, 0.5f}, {40, -22}, {200, 22});
    Image& fill = bar.addComponent<Image>();
    fill.sprite = Assets::find<Sprite>("white");
    // The Filled type is what makes the fillAmount set by DemoBar matter; it runs along the width.
    fill.type = ImageType::Filled;
    fill.fillMethod = FillMethod::Horizontal;
    fill.color = {0.3f, 0.85f, 0.4f, 1};
    SceneObject& caption = uiObject(s, "Caption", &panel, {0.5f, 0.5f}, {40, 16}, {200, 40});
    Text& text = caption.addComponent<Text>();
    // Stands until DemoBar's first update writes the height.
    text.text = "ALT";
    text.fontSize = 24;
    DemoBar& db = panel.addComponent<DemoBar>();
    db.jet = Ref<SceneObject>(&jet);
    db.fill = Ref<Image>(&fill);
    db.label = Ref<Text>(&text);
    return true;
}

void registerDemoScenes(SceneManager& scenes) {
    // The strings are the names by which content files reach these types: the content loader looks
    // up "type" and the keys of "fields" in this registry. Renaming one breaks the files that use
    // it, while renaming just the C++ member does not.
    ComponentRegistry::add<DemoFlyer>("DemoFlyer")
        .field("centre", &DemoFlyer::centre)
        .field("radius", &DemoFlyer::radius)
        .field("angularSpeed", &DemoFlyer::angularSpeed)
        .field("phase", &DemoFlyer::phase)
        .field("climb", &DemoFlyer::climb)
        .field("bank", &DemoFlyer::bank);
    ComponentRegistry::add<DemoChaseCamera>("DemoChaseCamera")
        .field("target", &DemoChaseCamera::target)
        .field("distance", &DemoChaseCamera::distance)
        .field("height", &DemoChaseCamera::height)
        .field("side", &DemoChaseCamera::side)
        .field("lookAhead", &DemoChaseCamera::lookAhead)
        .field("stiffness", &DemoChaseCamera::stiffness);
    ComponentRegistry::add<DemoHud>("DemoHud");
    ComponentRegistry::add<DemoGuiHud>("DemoGuiHud").field("jet", &DemoGuiHud::jet);
    ComponentRegistry::add<DemoBar>("DemoBar")
        .field("jet", &DemoBar::jet)
        .field("fill", &DemoBar::fill)
        .field("label", &DemoBar::label);
    // The builders capture nothing, so they do not depend on the lifetime of anything here.
    scenes.add("Demo", [](Scene& s) { return buildDemoScene(s, World::Ocean); });
    scenes.add("DemoSnow", [](Scene& s) { return buildDemoScene(s, World::Snow); });
    scenes.add("DemoDesert", [](Scene& s) { return buildDemoScene(s, World::Desert); });
}

}  // namespace kestrel
