#pragma once
// The engine's side of CameraSeam (platform/core/seam.h), for a game folder's
// engine adapter to derive from: `class EngineX : public EngineCameras<XPlatform>`.

#include "platform/core/seam.h"
#include "platform/render/camera.h"

namespace kestrel {

template <class Base>
class EngineCameras : public Base {
public:
    Component* mainCamera() override { return Camera::main(); }
    Component* renderingCamera() override { return Camera::current(); }
    Vec3 worldToScreenPoint(Component& c, const Vec3& p) override {
        auto* cam = detail::componentCast<Camera>(&c);
        return cam ? cam->WorldToScreenPoint(p) : Vec3(0);
    }
};

}  // namespace kestrel
