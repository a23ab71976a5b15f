#pragma once
// The "Demo" scene, built in code: a lit low-poly jet flying a circuit over an
// island airport, enemy jets, ground targets with fire and smoke, fog and sky,
// and a camera that follows the jet slowly. "DemoSnow" and "DemoDesert" show the
// other two worlds. Used by kestrel_demo, the render tests and the benchmark.

#include "content/meshes.h"

namespace kestrel {

class Scene;
class SceneManager;

// Registers the demo's components and adds "Demo", "DemoSnow", "DemoDesert".
void registerDemoScenes(SceneManager& scenes);
// Builds the demo of one world into `scene` (meshes are made if need be).
bool buildDemoScene(Scene& scene, World world);

}  // namespace kestrel
