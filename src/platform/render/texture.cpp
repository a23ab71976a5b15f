#include "platform/render/texture.h"

#include "platform/core/log.h"

#include <fmt/format.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>

namespace kestrel {

namespace {
bool g_glAvailable = false;
uint64_t g_contextGeneration = 1;  // bumped when a new context is made: old names are void
}  // namespace

Texture::Texture(int width, int height, std::vector<uint8_t> rgba, bool smooth)
    : width_(width), height_(height), rgba_(std::move(rgba)), smooth_(smooth) {
    rgba_.resize(static_cast<size_t>(width_) * height_ * 4, 0);
}

std::shared_ptr<Texture> Texture::deferred(int width, int height, bool smooth, Source source) {
    auto t = std::make_shared<Texture>(0, 0, std::vector<uint8_t>{}, smooth);
    t->width_ = width;
    t->height_ = height;
    t->source_ = std::move(source);
    return t;
}

Texture::~Texture() {
    if (handle_ && g_glAvailable && contextGeneration_ == g_contextGeneration) {
        GLuint h = handle_;
        glDeleteTextures(1, &h);
    }
}

const std::vector<uint8_t>& Texture::pixels() const {
    if (!pixelsResident()) remake();
    return rgba_;
}

void Texture::releasePixels() const {
    if (!source_) return;
    rgba_.clear();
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
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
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
    handle_ = h;
    contextGeneration_ = g_contextGeneration;
    releasePixels();
    return handle_;
}

void Texture::setGlAvailable(bool available) {
    if (available && !g_glAvailable) ++g_contextGeneration;
    g_glAvailable = available;
}

bool Texture::glAvailable() { return g_glAvailable; }

}  // namespace kestrel
