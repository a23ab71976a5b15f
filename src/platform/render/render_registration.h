#pragma once
// Registers the render components (Camera, AudioListener, MeshRenderer, Light,
// RenderSettings, ParticleSystem, Animator) by class name with their fields and
// operations, so content can make them.

namespace kestrel {

void registerRenderComponents();

}  // namespace kestrel
