#pragma once

namespace kestrel {

// The front end's components (main menu, level map, loading and splash) and the
// control layout's; also links the main menu's no-advertisement notice to the
// reward payment.
void registerFrontendComponents();

}  // namespace kestrel
