// The content loader: scene and template JSON. The first byte picks which (even:
// scene, odd: template); the rest is the file. Every input either builds or throws
// ContentError, and a file that failed leaves the scene as it was.
#include "content/loader.h"
#include "content/registration.h"
#include "platform/core/core.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace kestrel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::setConsole(false);
    registerAllComponents();
    registerGeneratedAssets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool asTemplate = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    Engine engine;
    // The game's own templates are there to be named by the fuzzed file.
    ContentLoader loader(KESTREL_ASSETS_DIR);
    Scene& scene = engine.scene();
    const size_t before = scene.roots().size();
    try {
        if (asTemplate)
            loader.loadTemplateText(text, "templates/Fuzz.json", "Fuzz", scene);
        else
            loader.buildSceneText(text, "scenes/Fuzz.json", scene);
    } catch (const ContentError&) {
        if (scene.roots().size() != before) std::abort();  // a failed file added objects
    }
    Log::clearEntries();
    return 0;
}
