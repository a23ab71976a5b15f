/*
 * Keeps a picture's pixels in main memory until a draw needs them on the GPU, then uploads them
 * and drops the main-memory copy if a source can repaint it. Pixel reads and uploads both go
 * through pixels(), which calls the source when the copy is gone. The mutable members are caches,
 * so const calls may fill or empty them. A context counter shared by all textures tells whether a
 * stored GL name still belongs to the live context.
 */
#include "platform/render/texture.h"

#include "platform/core/log.h"

#include <fmt/format.h>

#include <algorithm>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>

namespace kestrel {

namespace {
bool g_glAvailable = false;
uint64_t g_contextGeneration = 1;  // bumped when a new context is made: old names are void
}  // namespace

// A short buffer is padded with transparent black and a long one cut, so later indexing by width
// and height stays in range.
Texture::Texture(int width, int height, std::vector<uint8_t> rgba, bool smooth)
    : width_(width), height_(height), rgba_(std::move(rgba)), smooth_(smooth) {
    rgba_.resize(static_cast<size_t>(width_) * height_ * 4, 0);
}

std::shared_ptr<Texture> Texture::deferred(int width, int height, bool smooth, Source source) {
    // Built as 0x0 so the constructor allocates nothing; with the real size set afterwards, the
    // empty buffer counts as not resident and the first pixels() call runs the source.
    auto t = std::make_shared<Texture>(0, 0, std::vector<uint8_t>{}, smooth);
    t->width_ = width;
    t->height_ = height;
    t->source_ = std::move(source);
    return t;
}

Texture::~Texture() {
    // A name from an earlier context is left alone: the new context may have given the same number
    // to another texture.
    if (handle_ && g_glAvailable && contextGeneration_ == g_contextGeneration) {
        GLuint h = handle_;
        glDeleteTextures(1, &h);
    }
}

// The reference shows an empty buffer after releasePixels(), which gpuHandle() also calls, when
// there is a source.
const std::vector<uint8_t>& Texture::pixels() const {
    if (!pixelsResident()) remake();
    return rgba_;
}

void Texture::releasePixels() const {
    if (!source_) return;
    rgba_.clear();
    // clear() alone would keep the capacity allocated.
    rgba_.shrink_to_fit();
}

void Texture::remake() const {
    std::shared_ptr<Texture> again = source_ ? source_() : nullptr;
    if (again && again->width_ == width_ && again->height_ == height_ && again->pixelsResident()) {
        rgba_ = std::move(again->rgba_);
        again->rgba_.clear();
        return;
    }
    Log::error(fmt::format("A {}x{} picture was remade {}: it reads as transparent", width_, height_,
                           again ? fmt::format("at {}x{}", again->width_, again->height_) : std::string("empty")));
    rgba_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
}

uint32_t Texture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const uint8_t* p = &pixels()[(static_cast<size_t>(y) * width_ + x) * 4];
    // Packed with red in the top byte: opaque red (255, 0, 0, 255) gives 0xFF0000FF.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

const std::vector<Texture::Area>& Texture::visibleAreas() const {
    // Released pixels leave areasFound_ false, so a later upload can still do the search.
    if (!areasFound_ && pixelsResident()) findVisibleAreas();
    return areas_;
}

void Texture::findVisibleAreas() const {
    areasFound_ = true;
    areas_.clear();
    if (width_ <= 0 || height_ <= 0 || !pixelsResident()) return;
    // Cells of kCell texels; a cell is kept when a texel in it or one texel around it
    // (what linear filtering reads, clamped at the edges) is not transparent.
    constexpr int kCell = 8;
    const int cx = (width_ + kCell - 1) / kCell, cy = (height_ + kCell - 1) / kCell;
    if (cx * cy < 4) return;
    auto alphaAt = [&](int x, int y) { return rgba_[(static_cast<size_t>(y) * width_ + x) * 4 + 3]; };
    std::vector<uint8_t> kept(static_cast<size_t>(cx) * cy, 0);
    size_t keptCount = 0;
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i) {
            // Cell 1 spans texels 8 to 15, so 7 to 16 are scanned.
            const int x0 = std::max(0, i * kCell - 1), x1 = std::min(width_ - 1, i * kCell + kCell);
            const int y0 = std::max(0, j * kCell - 1), y1 = std::min(height_ - 1, j * kCell + kCell);
            bool any = false;
            for (int y = y0; y <= y1 && !any; ++y)
                for (int x = x0; x <= x1 && !any; ++x) any = alphaAt(x, y) != 0;
            kept[static_cast<size_t>(j) * cx + i] = any;
            keptCount += any;
        }
    if (keptCount == kept.size()) return;  // nothing to leave out: the whole quad
    // Runs of kept cells along each row; a row with the same runs as the one above
    // lengthens that row's rectangles.
    struct Run {
        int from, to;  // cells, to exclusive
    };
    std::vector<Run> above, runs;
    std::vector<size_t> open;  // areas_ index of each run in `above`
    for (int j = 0; j < cy; ++j) {
        runs.clear();
        for (int i = 0; i < cx;) {
            if (!kept[static_cast<size_t>(j) * cx + i]) {
                ++i;
                continue;
            }
            int e = i;
            while (e < cx && kept[static_cast<size_t>(j) * cx + e]) ++e;
            runs.push_back({i, e});
            i = e;
        }
        const float v0 = static_cast<float>(j * kCell) / height_;
        // The last row may be partial: at height 20 the third row runs from v 0.8 to 1, not 1.2.
        const float v1 = static_cast<float>(std::min(height_, (j + 1) * kCell)) / height_;
        const bool same = runs.size() == above.size() &&
                          std::equal(runs.begin(), runs.end(), above.begin(),
                                     [](const Run& a, const Run& b) { return a.from == b.from && a.to == b.to; });
        if (same) {
            // An empty row also replaces `above`, so equal runs on either side of a gap never join
            // into one rectangle.
            for (size_t r : open) areas_[r].v1 = v1;
            continue;
        }
        open.clear();
        for (const Run& r : runs) {
            // Indices stay valid when push_back reallocates areas_.
            open.push_back(areas_.size());
            areas_.push_back({static_cast<float>(r.from * kCell) / width_, v0,
                              static_cast<float>(std::min(width_, r.to * kCell)) / width_, v1});
        }
        above = runs;
    }
}

unsigned Texture::gpuHandle() const {
    if (!g_glAvailable) return 0;
    if (handle_ && contextGeneration_ == g_contextGeneration) return handle_;
    GLuint h = 0;
    glGenTextures(1, &h);
    glBindTexture(GL_TEXTURE_2D, h);
    GLint filter = smooth_ ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels().data());
    // Must come before releasePixels(), as the search reads the copy in memory.
    if (!areasFound_) findVisibleAreas();
    handle_ = h;
    contextGeneration_ = g_contextGeneration;
    releasePixels();
    return handle_;
}

void Texture::setGlAvailable(bool available) {
    // Only a change from unavailable to available counts as a new context; repeating true keeps
    // existing names valid. Counting starts at 1, so a texture's initial 0 never matches.
    if (available && !g_glAvailable) ++g_contextGeneration;
    g_glAvailable = available;
}

bool Texture::glAvailable() { return g_glAvailable; }

}  // namespace kestrel
