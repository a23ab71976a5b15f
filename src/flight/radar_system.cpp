/*
 * Places the radar on the screen and draws it in the GUI pass. update() runs the anchor step,
 * which settles the screen scale and the top-left corner in shared members; the drawing, the
 * position conversion and drawnBox() only read them, so they show the state of the last update.
 * onGui() collects the nearby objects tag by tag and hands each list to DrawNav(), which filters
 * it and draws the blips. The missiles homing on the player take the same path last, so they lie
 * over the other blips.
 */
#include "flight/radar_system.h"

#include "flight/flight_platform.h"
#include "platform/core/screen.h"
#include "platform/gui/gui.h"
#include "platform/render/texture.h"
#include "weapons/missile_warning.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kestrel {

void RadarSystem::update() { anchor(); }

void RadarSystem::anchor() {
    // An empty Player is filled in here rather than at each use, and a Scale of 0 or less is
    // replaced because ConvertToNavPosition() divides by it.
    if (!Player) Player = &object();
    if (Scale <= 0) Scale = 1;
    const float sw = static_cast<float>(Screen::width());
    const float sh = static_cast<float>(Screen::height());
    const float halfW = static_cast<float>(Screen::width() / 2);
    fit_ = Screen::fitScale(ReferenceResolution.x, ReferenceResolution.y);
    const float S = Size * fit_;
    Vec2 a{0, 0};
    switch (PositionAlignment) {
    case Alignment::None:
    case Alignment::LeftTop: a = {0, 0}; break;
    case Alignment::RightTop: a = {sw - S, 0}; break;
    case Alignment::LeftBot: a = {0, sh - S}; break;
    case Alignment::RightBot: a = {sw - S, sh - S}; break;
    // One radar size below the top edge, as designers have placed it so far.
    case Alignment::MiddleTop: a = {halfW - S * 0.5f, S}; break;
    case Alignment::MiddleBot: a = {halfW - S * 0.5f, sh - S}; break;
    }
    // The offset is scaled like Size, so both keep their proportion on another screen. At fit_ 1
    // on 1920 x 1080, Size 400 with RightBot gives (1520, 680), and an offset of (-20, -20) moves
    // that to (1500, 660).
    inposition = PositionOffset * fit_ + a;
}

GuiRect RadarSystem::drawnBox() const {
    const float S = Size * fit_;
    // The 6 covers the label as onGui() places it: 2 pixels of gap under the square and 4 more
    // than the text height. Change the two together, or whatever keeps clear of this box will
    // overlap the label.
    return {inposition.x, inposition.y, S, S + (ShowRange ? hudLabelPixels() + 6 : 0)};
}

Vec2 RadarSystem::ConvertToNavPosition(const Vec3& pos) const {
    const SceneObject* p = Player.get();
    if (!p) return {0, 0};
    const Vec3 P = p->transform().position();
    // Worked through with Size 400, Scale 2 and fit_ 1: half is 400 units, so an object 100 units
    // to the +x side lands at (100 + 400) / 2 = 250, 50 pixels right of the centre at 200. In y
    // the difference is subtracted, since +z goes up while GUI y grows downwards.
    const float scale = Scale / fit_;  // world units per pixel on this screen
    const float half = Size * fit_ * scale * 0.5f;
    return {inposition.x + ((pos.x - P.x) + half) / scale, inposition.y + (half - (pos.z - P.z)) / scale};
}

std::string RadarSystem::rangeText() const {
    return numberText(static_cast<long long>(std::lround(Distance * Scale))) + " m";
}

namespace {
// The walk starts at the object itself, so the root counts as carried by itself; a null object
// gives false.
bool carriedBy(const SceneObject* o, const SceneObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}
}  // namespace

void RadarSystem::DrawNav(const std::vector<SceneObject*>& enemylists, const Texture* navtexture, float sizeScale) {
    // The climb below goes to the topmost ancestor, so everything under the same root as the
    // player is left out, not just the player's own children.
    const SceneObject* p = Player.get();
    if (!p || !navtexture) return;
    const SceneObject* own = p;
    while (own->parent()) own = own->parent();
    const Vec3 P = p->transform().position();
    const float S = Size * fit_, blip = BlipSize * fit_;
    const Vec2 c{inposition.x + S / 2, inposition.y + S / 2};
    const int tw = navtexture->width(), th = navtexture->height();
    // A Scale below 1 does not enlarge the picture: at 0.5 a 12-pixel texture stays 12 pixels
    // wide.
    const float s = std::max(Scale, 1.0f);
    const float w = (BlipSize > 0 ? blip : static_cast<float>(tw) / s) * sizeScale;
    const float h = (BlipSize > 0 ? blip : static_cast<float>(th) / s) * sizeScale;
    // The margin that keeps a whole blip inside the ring. BlipSize 9 at fit_ 1 with a sizeScale of
    // 2 gives floor(4.5) * 2 = 8 pixels.
    const float halfBlip = (BlipSize > 0 ? std::floor(blip / 2) : static_cast<float>(tw / 2)) * sizeScale;
    for (const SceneObject* o : enemylists) {
        if (!o || o->destroying() || carriedBy(o, own)) continue;
        const Vec3 op = o->transform().position();
        // Height counts in this distance although it has no part in the blip's place. The missile
        // list arrives without a range check, so this test must stay even though onGui() narrows
        // the tagged objects beforehand.
        if (math::distance(P, op) > Distance * Scale) continue;
        // The point is not yet turned by MapRotation. The ring test still holds, because turning
        // about the centre leaves the distance to it unchanged.
        Vec2 q = ConvertToNavPosition(op);
        // Only blips inside the circle inscribed in the square.
        if (glm::length(q - c) + halfBlip >= S * 0.5f) continue;
        FlightPlatform::get().drawTexture({q.x - w * 0.5f, q.y - h * 0.5f, w, h}, *navtexture);
    }
}

void RadarSystem::onGui() {
    if (GUI::hudHidden()) return;
    if (!Show) return;
    const float S = Size * fit_;
    const Vec2 c{inposition.x + S / 2, inposition.y + S / 2};
    // The heading is that of the object carrying the radar, even where Player names another one.
    const float heading = transform().eulerAngles().y;
    // The rotations below would otherwise carry over into whatever draws after
    // the radar in the same pass (the crosshair, the lock frames).
    FlightPlatform::get().pushMatrix();
    FlightPlatform::get().guiColor({ColorMult.r, ColorMult.g, ColorMult.b, Alpha});
    // Turning by minus the heading brings what lies ahead to the top: at heading 90 a blip on the
    // +x side moves from the right to straight up. The background turns with it.
    if (MapRotation) FlightPlatform::get().rotateAroundPivot(-heading, c);
    // The background first: drawn over them it hid the blips.
    if (NavBG) FlightPlatform::get().drawTexture({inposition.x, inposition.y, S, S}, *NavBG);
    Scene& scene = Scene::current();
    for (size_t i = 0; i < EnemyTag.size(); ++i) {
        // Tags and textures are paired by index; a shorter Navtexture list gives null here instead
        // of reading past its end.
        const Texture* tex = i < Navtexture.size() ? Navtexture[i].get() : nullptr;
        if (!tex) {
            // One flag serves all tags, so only the first missing texture is logged, not one line
            // per tag and pass.
            if (!warnedMissing) Log::error(fmt::format("RadarSystem on \"{}\": no Navtexture for EnemyTag element {} (\"{}\")",
                                                       object().path(), i, EnemyTag[i]));
            warnedMissing = true;
            continue;
        }
        // Only what is within the radar's range can show.
        if (const SceneObject* p = Player.get())
            scene.nearTag(EnemyTag[i], p->transform().position(), Distance * Scale, nearScratch_);
        else
            nearScratch_.clear();
        DrawNav(nearScratch_, tex);
    }
    if (const SceneObject* p = Player.get(); p && MissileTexture)
        if (const auto* warning = p->getComponent<MissileWarning>())
            DrawNav(warning->threats(), MissileTexture.get(), MissileBlipScale);
    // Cancels the map rotation, so the compass stays fixed with MapRotation and
    // turns with the heading without it.
    FlightPlatform::get().rotateAroundPivot(heading, c);
    if (NavCompass) {
        const float tw = static_cast<float>(NavCompass->width()) * fit_;
        const float th = static_cast<float>(NavCompass->height()) * fit_;
        FlightPlatform::get().drawTexture({c.x - tw * 0.5f, c.y - th * 0.5f, tw, th}, *NavCompass);
    }
    // Nothing between the push and this pop leaves the function; a return added there would have
    // to pop first.
    FlightPlatform::get().popMatrix();
    // The range under the ring's lowest point, upright whatever the rotation.
    if (ShowRange) {
        // Upper-left aligned: "800 m" is about 2.6 of the label's heights wide.
        const float px = hudLabelPixels();
        FlightPlatform::get().labelUpperLeft({c.x - 1.3f * px, inposition.y + S + 2, 6 * px, px + 4}, rangeText());
    }
}

void registerRadarComponents() {
    // Each setting is registered under its member's name. The corner and fit_ stay out because
    // anchor() works them out afresh.
    ComponentRegistry::add<RadarSystem>("RadarSystem")
        .field("Size", &RadarSystem::Size)
        .field("Distance", &RadarSystem::Distance)
        .field("Alpha", &RadarSystem::Alpha)
        .field("Navtexture", &RadarSystem::Navtexture)
        .field("EnemyTag", &RadarSystem::EnemyTag)
        .field("NavCompass", &RadarSystem::NavCompass)
        .field("NavBG", &RadarSystem::NavBG)
        .field("PositionOffset", &RadarSystem::PositionOffset)
        .field("Scale", &RadarSystem::Scale)
        .field("PositionAlignment", &RadarSystem::PositionAlignment)
        .field("MapRotation", &RadarSystem::MapRotation)
        .field("Player", &RadarSystem::Player)
        .field("Show", &RadarSystem::Show)
        .field("ColorMult", &RadarSystem::ColorMult)
        .field("BlipSize", &RadarSystem::BlipSize)
        .field("ShowRange", &RadarSystem::ShowRange)
        .field("MissileTexture", &RadarSystem::MissileTexture)
        .field("MissileBlipScale", &RadarSystem::MissileBlipScale)
        .field("ReferenceResolution", &RadarSystem::ReferenceResolution);
}

}  // namespace kestrel
