#pragma once
// An RGBA8 picture in memory, uploaded to the GPU the first time it is drawn
// with a GL context current. Without a context (a headless run with no GL) it
// stays in memory and gpuHandle() is 0; drawing code skips it.

#include <cstdint>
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
    const std::vector<uint8_t>& pixels() const { return rgba_; }
    // RGBA of one pixel, (0, 0) top-left.
    uint32_t pixel(int x, int y) const;

    // The GL texture name, uploading on first use; 0 when there is no GL context.
    unsigned gpuHandle() const;
    // For Dear ImGui draw lists (ImTextureID is void*).
    void* imguiId() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(gpuHandle())); }

    // The renderer calls this when the GL context is made or lost.
    static void setGlAvailable(bool available);
    static bool glAvailable();

private:
    int width_, height_;
    std::vector<uint8_t> rgba_;
    bool smooth_;
    mutable unsigned handle_ = 0;
    mutable uint64_t contextGeneration_ = 0;
};

}  // namespace kestrel
