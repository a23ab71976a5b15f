#pragma once
// The gameplay scene's camera set, kept by the chase camera.
//
// FlightView moves its own (chase) camera behind the target aircraft every
// physics step, makes the next camera of the set live on request, and falls
// back to the chase camera whenever no camera of the set is live. Order of
// `Cameras` once the scene runs: the designer's entries, the chase camera itself
// (added on creation), then the player's cockpit cameras (added by
// PlayerManager when it starts).
//
// CameraSway makes a camera mounted on an aircraft drift and lean with the
// aircraft's motion.

#include "platform/core/core.h"

#include <vector>

namespace kestrel {

class FlightView : public Component {
public:
    Ref<SceneObject> Target;                // followed aircraft; empty: the player's jet
    std::vector<Ref<SceneObject>> Cameras;  // switching order; each non-empty entry carries a camera
    float FollowSpeedMult = 0.5f;           // position-follow gain, per unit of distance per second
    float TurnSpeedMult = 5;                // rate (1/s) at which the offset follows the target's attitude
    Vec3 Offset{10, 0.5f, 10};              // x look-ahead, y height factor, z distance factor

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void update() override;

    void SwitchCameras();
    void AddCamera(SceneObject* cam);

    int cameraIndex() const { return indexCamera; }

private:
    void findPlayer();
    void followActivePlayer();

    int indexCamera = 0;
    Vec3 positionTargetUp{0, 0, 0};  // smoothed offset direction from the target to the camera
};

class CameraSway : public Component {
public:
    float SwaySensitivity = 10;

    void awake() override;
    void fixedUpdate() override;

private:
    float parentMagnitude = 0;  // parent's speed x 0.05: angular frequency of the sway
    Vec3 positionTemp{0, 0, 0};
    Quat rotationTemp{1, 0, 0, 0};
    Vec3 parentPositionMagnitude{0, 0, 0};
    Vec3 parentPositionTemp{0, 0, 0};
    Vec3 parentRotationMagnitude{0, 0, 0};
    // All four components zero until the first step: that step sees the parent's
    // whole attitude as movement.
    Quat parentRotationTemp{0, 0, 0, 0};
};

void registerCameraComponents();

}  // namespace kestrel
