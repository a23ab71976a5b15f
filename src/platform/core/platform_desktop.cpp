// The desktop's side of the platform seam (the browser's is platform/web/browser.cpp).
#include "platform/core/platform.h"

namespace kestrel::platform {

void runFrameLoop(std::function<bool()> frame) {
    while (frame()) {
    }
}

bool openLinkNatively(std::string_view) { return false; }

std::optional<bool> networkOnline() { return std::nullopt; }

void storeCommitted() {}

}  // namespace kestrel::platform
