#include "content/registration.h"

#include "content/meshes.h"
#include "content/sounds.h"
#include "content/terrain_shape.h"
#include "content/textures.h"

#include "economy/economy_registration.h"
#include "flight/enemy_spawner.h"
#include "flight/flight_control.h"
#include "flight/flight_registration.h"
#include "frontend/frontend_registration.h"
#include "gameplay/gameplay_registration.h"
#include "platform/audio/audio.h"
#include "platform/input/touch_controls.h"
#include "platform/physics/physics_registration.h"
#include "platform/render/render_registration.h"
#include "platform/store/store_frame_counter.h"
#include "platform/ui/widgets.h"
#include "weapons/target.h"

namespace kestrel {

void registerAllComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    // Each subsystem's registration is called from here as it lands.
    registerSpawnComponents();
    registerEconomyComponents();
    registerStoreComponents();
    registerRenderComponents();
    registerPhysicsComponents();
    registerFlightComponents();
    registerUiComponents(); registerTouchControls(); registerAudioComponents();
    registerFlightControlComponents();
    registerGameplayComponents();
    registerWeaponComponents();
    registerFrontendComponents();
    registerTerrainComponents();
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
