#pragma once

namespace kestrel {

// The control layout's components (the eleven drag handlers and placers, the reset,
// the HUD hider) and the touch diagnostic, and its seam's engine adapter.
void registerControlsComponents();

}  // namespace kestrel
