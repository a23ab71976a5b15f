#pragma once
// The game's models, made by code at start-up: low-poly, flat-shaded, coloured
// per face. registerMeshes() puts them in the Assets table under these names:
//
//   "JetMissile"   the player's missile jet (grey-blue delta, missiles under the wings)
//   "JetGun"       the player's gun jet (olive, straight wings, nose guns)
//   "EnemyJet"     the enemies' fighter (dark red, twin fins)
//   "TerrainOcean" "TerrainSnow" "TerrainDesert"   3 km square height fields
//   "Airport"      runway with markings, tower and hangars, 700 m long along +z
//   "Missile" "Bullet"
//   "Box" (1 m cube, centred)  "Cylinder" (radius 0.5, height 1, centred)
//   "GunPost" "Bunker" "FuelTank" "Tree" "Rock"
//
// Models face +z with +y up; jets are about 14 m long, centred on their middle.
// The terrains span x, z in [-1500, 1500] with the water or the valley floor at
// y = 0; heightAt() gives the surface height the mesh shows, for placing objects
// and for ground colliders.

#include "platform/core/math.h"
#include "platform/render/mesh.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class RenderSettings;

enum class World { Ocean, Snow, Desert };

struct HeightField {
    int cells = 0;       // per side
    float size = 0;      // metres per side
    std::vector<float> heights;  // (cells + 1)² samples, row by row along +z

    float sample(int ix, int iz) const;
    // Height of the meshed surface at (x, z): the triangles, not the noise; the
    // edge height outside the field.
    float heightAt(float x, float z) const;
    // The highest sample of the cells that (x0, z0)-(x1, z1) touches: the meshed surface
    // is nowhere above it there (each triangle lies between its corners).
    float highestIn(float x0, float z0, float x1, float z1) const;
};

const char* worldName(World w);
// The world's field, made once per run (kept between runs when keepTerrainHeights is on).
const HeightField& terrainHeights(World w);
// Before the first terrainHeights: the fields are then read from the program's cache
// (programCacheFile("terrain-<world>")) when this program made them there, and kept there
// when made. Off for tests and tools: only the game's runs keep them.
void keepTerrainHeights(bool on);
// The field itself, made.
HeightField makeTerrainHeights(World w);
// The field from `path` when it holds this world's field under `programKey`, else made and
// kept there (nothing is read or kept under an empty key).
HeightField keptTerrainHeights(World w, const std::string& path, const std::string& programKey);
float terrainHeight(World w, float x, float z);
// Sky, fog and ambient colours that suit the world.
void applyWorldLook(RenderSettings& settings, World w);

std::shared_ptr<Mesh> makeJetMissile();
std::shared_ptr<Mesh> makeJetGun();
std::shared_ptr<Mesh> makeEnemyJet();
std::shared_ptr<Mesh> makeTerrain(World w);
std::shared_ptr<Mesh> makeAirport();

// Makes every model and puts it in Assets. Idempotent.
void registerMeshes();
// Starts making the models on a worker thread, so start-up can open the window
// meanwhile; registerMeshes() then waits for them instead of making them.
void startMeshGeneration();

}  // namespace kestrel
