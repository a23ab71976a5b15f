/*
 * Keeps a live list for each of three component types: mesh renderers, lights and render settings.
 * Enabling a component adds it, and disabling or destroying it removes it, so a destroyed one
 * leaves no dangling pointer. The sun and sky lookups walk these lists and take the first entry
 * that is active and enabled, or return null.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/render/live_list.h"

namespace kestrel {

const std::vector<MeshRenderer*>& MeshRenderer::all() { return LiveList<MeshRenderer>::items(); }
MeshRenderer::~MeshRenderer() { LiveList<MeshRenderer>::remove(this); }
void MeshRenderer::onEnable() { LiveList<MeshRenderer>::add(this); }
void MeshRenderer::onDisable() { LiveList<MeshRenderer>::remove(this); }

Light* Light::main() {
    for (Light* l : LiveList<Light>::items())
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}
Light::~Light() { LiveList<Light>::remove(this); }
void Light::onEnable() { LiveList<Light>::add(this); }
void Light::onDisable() { LiveList<Light>::remove(this); }

RenderSettings* RenderSettings::active() {
    for (RenderSettings* s : LiveList<RenderSettings>::items())
        if (s->isActiveAndEnabled()) return s;
    return nullptr;
}
// Built on the first call and kept until the program ends, so callers may hold the reference.
const RenderSettings& RenderSettings::defaults() {
    static const RenderSettings d;
    return d;
}
RenderSettings::~RenderSettings() { LiveList<RenderSettings>::remove(this); }
void RenderSettings::onEnable() { LiveList<RenderSettings>::add(this); }
void RenderSettings::onDisable() { LiveList<RenderSettings>::remove(this); }

}  // namespace kestrel
