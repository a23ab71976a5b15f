#pragma once
// KeepClearOfBanner: a screen element near the top edge moves down out of the way
// of the advertising banner while one shows there, and back when it goes.
//
// The element keeps the place it was designed with (its RectTransform's
// anchoredPosition at start) and each frame, after the updates and before the
// picture is laid out, sits that far below it: the banner's height in the
// canvas's units plus `margin`. The banner is a fixed size in screen points, so
// on a small or dense screen it takes more of the canvas than on a large one.
// Put it on every element of a top row, not on one, or the row comes apart. An
// element moved by something else (a dragged or stored control layout) takes that
// place as its new design.

#include "platform/core/core.h"

namespace kestrel {

class KeepClearOfBanner : public Component {
public:
    float margin = 6;  // reference units between the banner's edge and the element

    void start() override;
    void lateUpdate() override;

    // The distance the element is moved down now, in its canvas's units.
    float shift() const { return shift_; }

private:
    Vec2 designed_{0, 0};
    Vec2 written_{0, 0};  // the place set last frame
    bool wrote_ = false;
    bool started_ = false;
    float shift_ = 0;
};

}  // namespace kestrel
