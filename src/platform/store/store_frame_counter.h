#pragma once
// A diagnostic component for soak and crash tests: every frame it adds one to an
// integer key and writes the same count under `mirrors` more keys ("<key>.0" ...),
// so a store read back after a crash shows whether one frame's writes landed
// together. With logCommits it logs "store committed <n>" once the previous
// frame's writes are in the file.

#include "platform/core/component.h"

#include <string>

namespace kestrel {

class StoreFrameCounter : public Component {
public:
    std::string key = "frames";
    int mirrors = 0;  // 0..1000
    bool logCommits = false;

    void update() override;
};

// Registers the store's components (StoreFrameCounter) with the registry.
void registerStoreComponents();

}  // namespace kestrel
