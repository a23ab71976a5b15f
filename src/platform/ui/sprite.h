#pragma once
// A sprite: a texture and the sub-rectangle of it that is shown. A named asset, so
// content names sprites ("crosshair") the way it names meshes and clips.
#include "platform/core/assets.h"
#include "platform/core/math.h"

#include <memory>

namespace kestrel {

class Texture;

struct SpriteRect {
    float x = 0, y = 0, width = 0, height = 0;
};

class Sprite {
public:
    static constexpr const char* kAssetKind = "sprite";

    // The whole texture.
    explicit Sprite(std::shared_ptr<Texture> texture);
    // `rect` is in texture pixels, origin top-left.
    Sprite(std::shared_ptr<Texture> texture, SpriteRect rect);

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const SpriteRect& rect() const { return rect_; }
    // Texture coordinates of the rectangle's top-left and bottom-right corners.
    Vec2 uvMin() const;
    Vec2 uvMax() const;

    // A sprite over the whole of a named texture, also put as a named sprite.
    static std::shared_ptr<Sprite> putWhole(const std::string& name, std::shared_ptr<Texture> texture);

private:
    std::shared_ptr<Texture> texture_;
    SpriteRect rect_;
};

}  // namespace kestrel
