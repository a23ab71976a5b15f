/*
 * Picks the projecting camera and the view mode in update, then uses both in the GUI pass to lay a
 * crosshair and target markers over the picture. A marker must pass two stages: DrawNavEnemy
 * selects objects by the jet's nose and range, and DrawTargetLockon tests them against the camera,
 * the textures and the widget boxes. DrawNavEnemy rebuilds those boxes before its first marker, so
 * DrawTargetLockon relies on being called from it. ModernIndicator shares all of this but replaces
 * the GUI pass.
 */
#include "flight/indicator.h"

#include "flight/flight_platform.h"
#include "flight/flight_system.h"
#include "platform/core/screen.h"
#include "platform/gui/gui.h"
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

void Indicator::awake() {
    if (CockpitCamera.empty()) {
        // The cameras on the jet and its active children, depth first.
        FlightPlatform& fp = FlightPlatform::get();
        auto visit = [&](auto& self, SceneObject& o) -> void {
            // An inactive object ends the walk for its whole subtree, so cameras below it stay out
            // of the list and do not count towards PrimaryCameraIndex.
            if (!o.activeSelf()) return;
            if (fp.camera(o)) CockpitCamera.emplace_back(&o);
            for (const auto& ch : o.children()) self(self, *ch);
        };
        visit(visit, object());
    }
    flight = getComponent<FlightSystem>();
}

void Indicator::update() {
    FlightPlatform& fp = FlightPlatform::get();
    if (!CurrentCamera) {
        Component* c = fp.mainCamera();
        CurrentCamera = c ? c : fp.renderingCamera();
    }
    // A rendering camera replaces the stored one, so markers follow a camera switch; while none is
    // rendering, the last one stays in use.
    if (Component* r = fp.renderingCamera(); r && r != CurrentCamera.get()) CurrentCamera = r;
    // Worked out afresh in each update, so a Mode assigned elsewhere, None included, lasts only
    // until the next one.
    Mode = NavMode::Third;
    if (PrimaryCameraIndex >= 0 && PrimaryCameraIndex < static_cast<int>(CockpitCamera.size()))
        if (SceneObject* o = CockpitCamera[static_cast<size_t>(PrimaryCameraIndex)].get())
            if (Component* c = fp.camera(*o); c && c->enabled()) Mode = NavMode::Cockpit;
}

void Indicator::drawCrosshair(const Texture* tex, const Vec2& offset) {
    if (!tex) return;
    const int sw = Screen::width(), sh = Screen::height();
    const int tw = tex->width(), th = tex->height();
    FlightPlatform::get().drawTexture({offset.x + static_cast<float>(sw / 2 - tw / 2), offset.y + static_cast<float>(sh / 2 - th / 2),
                           static_cast<float>(tw), static_cast<float>(th)},
                          *tex);
}

void Indicator::onGui() {
    if (GUI::hudHidden()) return;
    if (!Show) return;
    FlightPlatform::get().guiColor({1, 1, 1, Alpha});
    if (Mode == NavMode::Cockpit) {
        drawCrosshair(Crosshair_in.get(), CrosshairOffset_in);
        DrawNavEnemy();
    } else if (Mode == NavMode::Third) {
        drawCrosshair(Crosshair.get(), CrosshairOffset);
        DrawNavEnemy();
    }
}

void Indicator::DrawNavEnemy() {
    controls_.clear();
    if (!KeepClearTag.empty())
        for (SceneObject* o : Scene::current().findObjectsWithTag(KeepClearTag))
            if (GuiRect r; FlightPlatform::get().widgetBox(*o, r)) controls_.push_back(r);
    const Transform& jet = transform();
    const Vec3 pos = jet.position(), fwd = jet.forward();
    Scene& scene = Scene::current();
    for (size_t i = 0; i < TargetTag.size(); ++i) {
        scene.nearTag(TargetTag[i], pos, DistanceSee, nearScratch_);
        for (SceneObject* o : nearScratch_) {
            if (o->destroying()) continue;
            const Vec3 op = o->transform().position();
            const Vec3 u = math::normalize(op - pos);
            // A cosine of 0.7 admits objects up to about 45 degrees off the nose. The range is
            // strict: with DistanceSee at 800, an object exactly 800 units away gets no marker.
            if (math::dot(u, fwd) >= 0.7f && math::distance(pos, op) < DistanceSee)
                DrawTargetLockon(o->transform(), static_cast<int>(i));
        }
    }
}

void Indicator::DrawTargetLockon(const Transform& aimtarget, int type) {
    Component* cam = CurrentCamera.get();
    if (!cam) return;
    FlightPlatform& fp = FlightPlatform::get();
    const Transform& ct = cam->transform();
    const Vec3 to = math::normalize(aimtarget.position() - ct.position());
    // This cone is the camera's, not the jet's: a cosine above 0.5 means within 60 degrees of the
    // view axis, which keeps out points behind the camera. The negated comparison also rejects a
    // NaN.
    if (!(math::dot(ct.forward(), to) > 0.5f)) return;
    // With three tags and two textures, type 2 ends here: a tag without a texture draws nothing.
    if (type < 0 || type >= static_cast<int>(NavTexture.size()) || !NavTexture[static_cast<size_t>(type)]) return;
    const Texture& tex = *NavTexture[static_cast<size_t>(type)];
    const Vec3 p = fp.worldToScreenPoint(*cam, aimtarget.position());
    const int tw = tex.width(), th = tex.height();
    const float sh = static_cast<float>(Screen::height());
    // The projected y counts up from the bottom, the GUI's down from the top. On a 720-pixel
    // screen, p.y = 500 and a 32-pixel texture give a top edge of 720 - 500 - 16 = 204.
    const GuiRect r{p.x - static_cast<float>(tw / 2), (sh - p.y) - static_cast<float>(th / 2), static_cast<float>(tw),
                    static_cast<float>(th)};
    for (const GuiRect& b : controls_)
        if (r.x < b.x + b.width && b.x < r.x + r.width && r.y < b.y + b.height && b.y < r.y + r.height) return;
    fp.drawTexture(r, tex);
}

// Negative input is clamped to zero and halves round away from zero, so 99.5 reads as "SPD 100".
std::string ModernIndicator::speedText(float unitsPerSecond) {
    return "SPD " + numberText(static_cast<long long>(std::lround(std::max(unitsPerSecond, 0.0f))));
}

void ModernIndicator::onGui() {
    if (GUI::hudHidden()) return;
    if (!Show) return;
    FlightPlatform& fp = FlightPlatform::get();
    fp.guiColor({0, 1, 0, 1});
    if (Mode != NavMode::Cockpit) return;
    // The cockpit HUD centres its crosshair with the chase-view offset.
    drawCrosshair(Crosshair_in.get(), CrosshairOffset);
    DrawNavEnemy();

    const int sw = Screen::width(), sh = Screen::height();
    const Transform& jet = transform();
    // Only the horizon and the ladder are drawn between push and pop; the crosshair, markers and
    // speed stay outside so that the roll does not turn them.
    fp.pushMatrix();
    fp.rotateAroundPivot(jet.eulerAngles().z, Vec2(static_cast<float>(sw / 2), static_cast<float>(sh / 2)));
    if (const Texture* t = HlineTexture.get()) {
        const int tw = t->width(), th = t->height();
        fp.drawTexture({static_cast<float>(sw / 2 - tw / 2), static_cast<float>(sh / 2 - th / 2),
                               static_cast<float>(tw), static_cast<float>(th)},
                              *t);
    }
    if (const Texture* t = HlineStepTexture.get()) {
        // Five repeats over 400 pixels, scrolling with altitude.
        const int tw = t->width();
        // The texture offset grows by 0.01 per unit of height, so a climb of 100 units scrolls one
        // whole repeat, which is 400 / 5 = 80 pixels.
        fp.drawTextureWithTexCoords({static_cast<float>(sw / 2 - tw / 2), static_cast<float>(sh / 2 - 200),
                                     static_cast<float>(tw), 400.0f},
                                    *t, {1.0f, 0.01f * jet.position().y, 1.0f, 5.0f});
    }
    fp.popMatrix();

    // Starts at zero so that an empty flight reference reads as "SPD 0".
    Vec3 v{0, 0, 0};
    if (FlightSystem* f = flight.get()) fp.velocity(f->object(), v);
    fp.labelUpperLeft({static_cast<float>(sw / 2 - 170), static_cast<float>(sh / 2 - 150), 400.0f, 30.0f},
                      speedText(math::length(v)));
}

void registerIndicatorComponents() {
    ComponentRegistry::add<Indicator>("Indicator")
        .field("TargetTag", &Indicator::TargetTag)
        .field("NavTexture", &Indicator::NavTexture)
        .field("Crosshair", &Indicator::Crosshair)
        .field("Crosshair_in", &Indicator::Crosshair_in)
        .field("CrosshairOffset", &Indicator::CrosshairOffset)
        .field("CrosshairOffset_in", &Indicator::CrosshairOffset_in)
        .field("DistanceSee", &Indicator::DistanceSee)
        .field("KeepClearTag", &Indicator::KeepClearTag)
        .field("Alpha", &Indicator::Alpha)
        .field("CockpitCamera", &Indicator::CockpitCamera)
        .field("PrimaryCameraIndex", &Indicator::PrimaryCameraIndex)
        .field("Show", &Indicator::Show)
        .field("Mode", &Indicator::Mode)
        .field("flight", &Indicator::flight)
        .field("CurrentCamera", &Indicator::CurrentCamera);
    ComponentRegistry::add<ModernIndicator>("ModernIndicator")
        .base<Indicator>()
        .field("HlineTexture", &ModernIndicator::HlineTexture)
        .field("HlineStepTexture", &ModernIndicator::HlineStepTexture);
}

}  // namespace kestrel
