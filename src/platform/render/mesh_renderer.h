#pragma once
// Draws a named mesh at its object's transform, tinted by `colour` (multiplied
// with the vertex colours; alpha below 1 draws it blended after the opaque pass).
// Meshes drawn by many renderers are instanced: one draw call per mesh.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/mesh.h"

#include <memory>
#include <vector>

namespace kestrel {

class MeshRenderer : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    Color colour = Color::white();

    // Every enabled renderer on an active object.
    static const std::vector<MeshRenderer*>& all();

    // "SetAlpha" (float): an animator fading this object.
    void SetAlpha(float alpha) { colour.a = math::clamp01(alpha); }

    ~MeshRenderer() override;
    void onEnable() override;
    void onDisable() override;
};

// The scene's sun: shines along its object's forward axis.
class Light : public Component {
public:
    float intensity = 1.0f;
    Color colour{1.0f, 0.96f, 0.88f, 1.0f};

    // The first enabled light; null when the scene has none (the renderer then
    // uses a default sun from above and behind the viewer's left shoulder).
    static Light* main();

    ~Light() override;
    void onEnable() override;
    void onDisable() override;
};

// Sky, fog and ambient light of a scene (one per environment; the first enabled
// one is used, so an environment object that is switched off gives way to the next).
class RenderSettings : public Component {
public:
    Color skyTop{0.20f, 0.42f, 0.78f, 1.0f};
    Color skyHorizon{0.70f, 0.82f, 0.93f, 1.0f};
    Color groundColour{0.70f, 0.82f, 0.93f, 1.0f};  // below the horizon, where no terrain is
    Color fogColour{0.70f, 0.82f, 0.93f, 1.0f};
    float fogStart = 150.0f;   // metres from the camera where fog begins
    float fogEnd = 1800.0f;    // metres where it is complete
    Color ambient{0.42f, 0.46f, 0.52f, 1.0f};
    bool sun = true;           // draw a sun disc in the sky toward the light

    static RenderSettings* active();
    // What the renderer uses when no component is in the scene.
    static const RenderSettings& defaults();

    ~RenderSettings() override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace kestrel
