#include "economy/banner_clearance.h"

#include "platform/ads/ad_service.h"
#include "platform/ui/widgets.h"

namespace kestrel {

void KeepClearOfBanner::start() {
    if (auto* r = getComponent<RectTransform>()) {
        designed_ = r->anchoredPosition;
        started_ = true;
    }
}

void KeepClearOfBanner::lateUpdate() {
    auto* r = getComponent<RectTransform>();
    if (!r || !started_) return;
    const ads::AdService* ads = ads::AdService::current();
    const float pixels = ads ? ads->topBannerHeight() : 0.0f;
    float units = 0;
    if (pixels > 0) {
        const Canvas* canvas = getComponentInParent<Canvas>();
        const float scale = canvas ? canvas->scale() : 1.0f;
        units = pixels / (scale > 0 ? scale : 1.0f) + margin;
    }
    // Moved by something else since the last frame (the player dragged it on the layout
    // screen, or a stored layout put it there): that place, less this shift, is the new
    // design, so the element stays where it was put.
    if (wrote_ && r->anchoredPosition != written_) designed_ = r->anchoredPosition + Vec2{0, shift_};
    shift_ = units;
    const Vec2 want{designed_.x, designed_.y - units};
    if (r->anchoredPosition != want) r->anchoredPosition = want;
    written_ = want;
    wrote_ = true;
}

}  // namespace kestrel
