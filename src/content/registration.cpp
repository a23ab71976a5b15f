#include "content/registration.h"

#include "content/meshes.h"
#include "content/sounds.h"
#include "content/textures.h"

#include "economy/ads_manager.h"
#include "flight/enemy_spawner.h"
#include "flight/flight_control.h"
#include "flight/flight_registration.h"
#include "gameplay/gameplay_registration.h"
#include "weapons/target.h"
#include "flight/flight_registration.h"
#include "platform/physics/physics_registration.h"
#include "content/meshes.h"
#include "content/sounds.h"
#include "content/textures.h"

#include "economy/economy_registration.h"
#include "platform/audio/audio.h"
#include "platform/input/touch_controls.h"
#include "platform/render/render_registration.h"
#include "platform/store/store_frame_counter.h"
#include "platform/ui/widgets.h"

namespace kestrel {

void registerAllComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    // Each subsystem's registration is called from here as it lands.
    registerSpawnComponents();
    registerStoreComponents();
    registerGameplayComponents();
    registerAdsManager();
    registerWeaponComponents();
    registerPhysicsComponents();
    // Generated meshes, clips and pictures, before any content names them.
    registerMeshes();
    registerGeneratedSounds();
    registerGeneratedTextures();
    registerFlightComponents();
    registerEconomyComponents();
}

void registerGeneratedAssets() {
    registerRenderComponents();
    registerUiComponents(); registerTouchControls(); registerAudioComponents();
    registerFlightControlComponents();
    // Content names the generated assets (the weapon templates' clips and pictures are
    // checked when they load), and tests that register components also load content.
    registerGeneratedAssets();
}

}  // namespace kestrel
