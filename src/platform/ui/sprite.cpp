/*
 * Maps a sprite's pixel rectangle to texture coordinates: x 64 and width 32 on a 256 pixel wide
 * texture give 0.25 to 0.375.
 */
#include "platform/ui/sprite.h"

#include "platform/render/texture.h"

namespace kestrel {

Sprite::Sprite(std::shared_ptr<Texture> texture) : texture_(std::move(texture)) {
    if (texture_) rect_ = {0, 0, float(texture_->width()), float(texture_->height())};
}

Sprite::Sprite(std::shared_ptr<Texture> texture, SpriteRect rect) : texture_(std::move(texture)), rect_(rect) {}

Vec2 Sprite::uvMin() const {
    // Avoids dividing by zero; together with uvMax this falls back to the full 0 to 1 range.
    if (!texture_ || texture_->width() <= 0 || texture_->height() <= 0) return {0, 0};
    return {rect_.x / texture_->width(), rect_.y / texture_->height()};
}

Vec2 Sprite::uvMax() const {
    if (!texture_ || texture_->width() <= 0 || texture_->height() <= 0) return {1, 1};
    return {(rect_.x + rect_.width) / texture_->width(), (rect_.y + rect_.height) / texture_->height()};
}

std::shared_ptr<Sprite> Sprite::putWhole(const std::string& name, std::shared_ptr<Texture> texture) {
    // This must come before the move below, which leaves `texture` empty.
    Assets::put<Texture>(name, texture);
    auto s = std::make_shared<Sprite>(std::move(texture));
    Assets::put<Sprite>(name, s);
    return s;
}

}  // namespace kestrel
