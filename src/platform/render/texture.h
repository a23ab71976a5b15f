#pragma once
// An RGBA8 picture in memory, uploaded to the GPU the first time it is drawn
// with a GL context current. Without a context (a headless run with no GL) it
// stays in memory and gpuHandle() is 0; drawing code skips it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class Texture {
public:
    static constexpr const char* kAssetKind = "texture";

    Texture(int width, int height, std::vector<uint8_t> rgba, bool smooth = true);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // The CPU copy; remade from the source when it was released.
    const std::vector<uint8_t>& pixels() const;
    // RGBA of one pixel, (0, 0) top-left.
    uint32_t pixel(int x, int y) const;

    // The GL texture name, uploading on first use; 0 when there is no GL context.
    unsigned gpuHandle() const;
    // For Dear ImGui draw lists (ImTextureID is void*).
    void* imguiId() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(gpuHandle())); }

    // The parts of the picture that can show, as rectangles in texture coordinates (u
    // across, v down the rows, 0..1): outside them every texel a linear filter reads is
    // transparent, so a quad of the picture drawn blended need only cover these. A HUD's
    // rings, brackets and round buttons are mostly such empty texels, and a software
    // rasteriser shades and blends each pixel of a quad all the same. Worked out once, from
    // the pixels in memory (at the latest when the picture goes to the GPU); empty when
    // nothing is left out, or when the pixels were released before anyone asked.
    struct Area {
        float u0, v0, u1, v1;
    };
    const std::vector<Area>& visibleAreas() const;

    // The renderer calls this when the GL context is made or lost.
    static void setGlAvailable(bool available);
    static bool glAvailable();

    // Memory. A picture that can be remade gives a source that paints the same picture
    // again; its CPU copy is then dropped once it is on the GPU and remade only when
    // needed again (a new GL context, pixels()). A remade picture of another size is
    // refused (logged; it then reads as transparent).
    using Source = std::function<std::shared_ptr<Texture>()>;
    void setSource(Source source) { source_ = std::move(source); }
    // A picture of known size that its source paints the first time its pixels are
    // wanted (a run that draws nothing never paints it).
    static std::shared_ptr<Texture> deferred(int width, int height, bool smooth, Source source);
    // Drops the CPU copy now; does nothing without a source.
    void releasePixels() const;
    bool pixelsResident() const { return !rgba_.empty() || width_ * height_ == 0; }

private:
    void remake() const;
    void findVisibleAreas() const;

    int width_, height_;
    mutable std::vector<uint8_t> rgba_;
    Source source_;
    bool smooth_;
    mutable std::vector<Area> areas_;
    mutable bool areasFound_ = false;
    mutable unsigned handle_ = 0;
    mutable uint64_t contextGeneration_ = 0;
};

}  // namespace kestrel
