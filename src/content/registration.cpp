#include "content/registration.h"

#include "content/meshes.h"
#include "content/sounds.h"
#include "content/terrain_shape.h"
#include "content/textures.h"

#include "controls/controls_registration.h"
#include "economy/economy_registration.h"
#include "flight/flight_registration.h"
#include "frontend/frontend_registration.h"
#include "gameplay/gameplay_registration.h"
#include "platform/audio/audio.h"
#include "platform/minimap/minimap.h"
#include "platform/physics/physics_registration.h"
#include "platform/render/render_registration.h"
#include "platform/store/store_frame_counter.h"
#include "platform/ui/widgets.h"
#include "weapons/weapons_registration.h"

namespace kestrel {

void registerAllComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    // Each folder registers its own types, once, from the engine up; a higher folder's
    // registration also fills in the links the folders below it report through.
    registerStoreComponents();
    registerRenderComponents();
    registerPhysicsComponents();
    registerAudioComponents();
    registerUiComponents();
    registerMinimapComponents();
    registerWeaponsComponents();
    registerFlightComponents();
    registerEconomyComponents();
    registerControlsComponents();
    registerGameplayComponents();
    registerFrontendComponents();
    registerContentComponents();
    // Content names the generated assets (the weapon templates' clips and pictures are
    // checked when they load), and tests that register components also load content.
    registerGeneratedAssets();
}

void registerGeneratedAssets() {
    registerMeshes();
    registerGeneratedTextures();
    registerGeneratedSounds();
}

}  // namespace kestrel
