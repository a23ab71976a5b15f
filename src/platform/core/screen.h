#pragma once
// The size of the drawable area in pixels. The window sets it every frame (a
// headless run keeps the size it was started with); UI layout, cameras and the
// GUI read it.

namespace kestrel {

class Screen {
public:
    static int width() { return width_; }
    static int height() { return height_; }
    // Pixels per point: 2 on a high-density display. Fonts and widgets scale by it.
    static float dpiScale() { return dpiScale_; }
    static void setSize(int w, int h) {
        width_ = w > 0 ? w : 1;
        height_ = h > 0 ? h : 1;
    }
    static void setDpiScale(float s) { dpiScale_ = s > 0 ? s : 1.0f; }
    // How much a layout made for `reference` pixels is scaled to fit this screen: the smaller
    // of the two ratios, as a canvas scales (1 for a reference with no size).
    static float fitScale(float referenceWidth, float referenceHeight) {
        if (referenceWidth <= 0 || referenceHeight <= 0) return 1.0f;
        const float a = static_cast<float>(width_) / referenceWidth, b = static_cast<float>(height_) / referenceHeight;
        return a < b ? a : b;
    }

private:
    static inline int width_ = 1280;
    static inline int height_ = 720;
    static inline float dpiScale_ = 1.0f;
};

}  // namespace kestrel
