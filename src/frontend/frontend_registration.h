#pragma once

namespace kestrel {

// The front end's components (main menu, level map, loading and splash, keys and
// sound) and its seam's engine adapter; also links the main menu's notices to the
// reward payment.
void registerFrontendComponents();

}  // namespace kestrel
