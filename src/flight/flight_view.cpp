#include "flight/flight_view.h"

#include "flight/flight_platform.h"
#include "flight/player_controller.h"

#include <cmath>

namespace kestrel {

void FlightView::awake() { AddCamera(&object()); }

void FlightView::start() { findPlayer(); }

void FlightView::findPlayer() {
    if (!Target)
        if (PlayerManager* pm = Scene::current().findObjectOfType<PlayerManager>()) Target = &pm->object();
}

void FlightView::followActivePlayer() {
    if (PlayerManager* pm = Scene::current().findObjectOfType<PlayerManager>()) Target = &pm->object();
}

void FlightView::AddCamera(SceneObject* cam) { Cameras.emplace_back(cam); }

void FlightView::SwitchCameras() {
    Log::info("Oye camear");
    ++indexCamera;
    if (indexCamera >= static_cast<int>(Cameras.size())) indexCamera = 0;
    FlightPlatform& fp = FlightPlatform::get();
    for (const Ref<SceneObject>& entry : Cameras) {
        SceneObject* o = entry.get();
        if (!o) continue;
        if (Component* c = fp.camera(*o)) c->setEnabled(false);
        if (Component* l = fp.audioListener(*o)) l->setEnabled(false);
    }
    if (indexCamera < static_cast<int>(Cameras.size()))
        if (SceneObject* o = Cameras[static_cast<size_t>(indexCamera)].get()) {
            if (Component* c = fp.camera(*o)) c->setEnabled(true);
            if (Component* l = fp.audioListener(*o)) l->setEnabled(true);
        }
}

void FlightView::fixedUpdate() {
    // The level set-up picks the jet of the level after this camera started: it may
    // deactivate the jet taken at start and activate the other, and a new jet may
    // replace a destroyed one. While the target is gone or inactive, follow the
    // active player's jet if there is one.
    if (SceneObject* t = Target.get(); !t || !t->activeInHierarchy()) followActivePlayer();
    SceneObject* target = Target.get();
    if (!target) return;
    const float h = Time::deltaTime();
    const Transform& T = target->transform();
    Transform& me = transform();
    const Vec3 tpos = T.position(), tfwd = T.forward();
    me.lookAt(tpos + tfwd * Offset.x, math::kUp);
    positionTargetUp = math::lerp(positionTargetUp, T.up() * Offset.y - tfwd, h * TurnSpeedMult);
    const Vec3 wanted = tpos + positionTargetUp * Offset.z;
    const float d = math::distance(me.position(), wanted);
    // The gain grows with the distance: a camera far behind catches up in one
    // step (the factor clamps at 1), a close one creeps.
    me.setPosition(math::lerp(me.position(), wanted, h * d * FollowSpeedMult));
}

void FlightView::update() {
    FlightPlatform& fp = FlightPlatform::get();
    if (fp.switchCameraPressed()) SwitchCameras();
    for (const Ref<SceneObject>& entry : Cameras)
        if (SceneObject* o = entry.get())
            // A camera on an inactive object (the other jet's cockpit) renders nothing.
            if (Component* c = fp.camera(*o); c && c->isActiveAndEnabled()) return;
    if (Component* own = fp.camera(object())) own->setEnabled(true);
    if (Component* l = fp.audioListener(object())) l->setEnabled(true);
}

void CameraSway::awake() {
    positionTemp = transform().localPosition();
    rotationTemp = transform().localRotation();
}

namespace {
// Euler angles of a rotation, with the all-zero quaternion (never set) read as no rotation.
Vec3 anglesOf(const Quat& q) {
    if (q.w == 0 && q.x == 0 && q.y == 0 && q.z == 0) return {0, 0, 0};
    return math::eulerAngles(q);
}
}  // namespace

void CameraSway::fixedUpdate() {
    const float h = Time::deltaTime();
    const double t = Time::time();
    const float c = static_cast<float>(std::cos(t * parentMagnitude));
    const float s = static_cast<float>(std::sin(t * parentMagnitude));
    SceneObject* parent = object().parent();
    if (!parent) return;
    const Transform& P = parent->transform();
    Vec3 moved = P.position() - parentPositionTemp;
    if (math::length(moved) > 1.0f) moved = math::normalize(moved);
    parentPositionMagnitude = moved;
    parentRotationMagnitude = anglesOf(P.localRotation()) - anglesOf(parentRotationTemp);
    if (Vec3 v; FlightPlatform::get().velocity(*parent, v)) parentMagnitude = math::length(v) * 0.05f;

    Transform& me = transform();
    me.setLocalPosition(positionTemp + Vec3(c * h, parentPositionMagnitude.y, s * h) * SwaySensitivity * h);
    const Vec3 e = math::eulerAngles(rotationTemp);
    const Quat wanted = math::euler(e.x + parentRotationMagnitude.x + c * h, e.y + parentRotationMagnitude.y,
                                    e.z + parentRotationMagnitude.z + s * h);
    me.setLocalRotation(math::lerp(me.localRotation(), wanted, h * SwaySensitivity));
    parentPositionTemp = P.position();
    parentRotationTemp = P.localRotation();
}

void registerCameraComponents() {
    ComponentRegistry::add<FlightView>("FlightView")
        .field("Target", &FlightView::Target)
        .field("Cameras", &FlightView::Cameras)
        .field("FollowSpeedMult", &FlightView::FollowSpeedMult)
        .field("TurnSpeedMult", &FlightView::TurnSpeedMult)
        .field("Offset", &FlightView::Offset)
        .op("SwitchCameras", &FlightView::SwitchCameras)
        .op("AddCamera", &FlightView::AddCamera);
    ComponentRegistry::add<CameraSway>("CameraSway").field("SwaySensitivity", &CameraSway::SwaySensitivity);
}

}  // namespace kestrel
