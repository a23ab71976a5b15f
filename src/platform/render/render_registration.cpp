/*
 * Tells the component registry which render classes content may name, and which of their fields,
 * messages and operations it can reach. Each entry ties a string to a C++ member, so the strings
 * are the names content depends on: a member can be renamed freely, but changing its string breaks
 * content that uses it. A member not listed here, such as the live particles, is not exposed by
 * these entries.
 */
#include "platform/render/render_registration.h"

#include "platform/core/registry.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"

namespace kestrel {

void registerRenderComponents() {
    ComponentRegistry::add<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("depth", &Camera::depth);
    ComponentRegistry::add<AudioListener>("AudioListener");
    // The float message goes through the method rather than to the field, so a fade that
    // overshoots to 1.2 is clamped to 1 and the mesh stays in the opaque pass.
    ComponentRegistry::add<MeshRenderer>("MeshRenderer")
        .field("mesh", &MeshRenderer::mesh)
        .field("colour", &MeshRenderer::colour)
        .receive<float>("SetAlpha", &MeshRenderer::SetAlpha);
    ComponentRegistry::add<Light>("Light").field("intensity", &Light::intensity).field("colour", &Light::colour);
    ComponentRegistry::add<RenderSettings>("RenderSettings")
        .field("skyTop", &RenderSettings::skyTop)
        .field("skyHorizon", &RenderSettings::skyHorizon)
        .field("groundColour", &RenderSettings::groundColour)
        .field("fogColour", &RenderSettings::fogColour)
        .field("fogStart", &RenderSettings::fogStart)
        .field("fogEnd", &RenderSettings::fogEnd)
        .field("ambient", &RenderSettings::ambient)
        .field("sun", &RenderSettings::sun);
    // Order matters for the preset: "smoke" followed by a rate of 30 keeps 30, while the same rate
    // given first is reset to 12. The operations listed take no argument; Emit, which needs a
    // count, is not among them.
    ComponentRegistry::add<ParticleSystem>("ParticleSystem")
        // A preset sets every field below; fields given after it override it.
        .property<std::string>(
            "preset", [](const ParticleSystem& p) { return p.presetName(); },
            [](ParticleSystem& p, const std::string& name) {
                // An unknown name changes no field before the error is thrown, because applyPreset
                // returns false without touching the system. The names in the message repeat those
                // applyPreset compares against, so a new preset has to be added in both places.
                if (!p.applyPreset(name))
                    throw FieldError("unknown preset \"" + name +
                                     "\" (fire, smoke, trail, explosion, muzzleFlash)");
            })
        .field("rate", &ParticleSystem::rate)
        .field("burst", &ParticleSystem::burst)
        .field("duration", &ParticleSystem::duration)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("lifetimeVariation", &ParticleSystem::lifetimeVariation)
        .field("speed", &ParticleSystem::speed)
        .field("speedVariation", &ParticleSystem::speedVariation)
        .field("spread", &ParticleSystem::spread)
        .field("radius", &ParticleSystem::radius)
        .field("gravity", &ParticleSystem::gravity)
        .field("drag", &ParticleSystem::drag)
        .field("startSize", &ParticleSystem::startSize)
        .field("endSize", &ParticleSystem::endSize)
        .field("startColour", &ParticleSystem::startColour)
        .field("endColour", &ParticleSystem::endColour)
        .field("additive", &ParticleSystem::additive)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .op("Play", &ParticleSystem::Play)
        .op("Stop", &ParticleSystem::Stop)
        .op("Clear", &ParticleSystem::Clear);
    ComponentRegistry::add<Animator>("Animator")
        .field("keys", &Animator::keys)
        .field("loop", &Animator::loop)
        .field("speed", &Animator::speed)
        .field("unscaledTime", &Animator::unscaledTime)
        .field("replayWhenShown", &Animator::replayWhenShown)
        .op("Play", &Animator::Play)
        .op("Stop", &Animator::Stop);
}

}  // namespace kestrel
