/*
 * Builds one-colour textures and replaces a texture's pixels, raising a counter by which stale
 * uploads are noticed.
 */
#include "engine/ui/texture.h"

#include <algorithm>

namespace engine {

std::shared_ptr<PixelTexture> PixelTexture::solid(int width, int height, Color color) {
    return std::make_shared<PixelTexture>(Image(std::max(width, 1), std::max(height, 1), color));
}

void PixelTexture::set_image(Image image) {
    image_ = std::move(image);
    ++version_;
}

}  // namespace engine
