/*
 * Each setter stores its value and then calls changed(), even when the value is the same as
 * before.
 */
#include "engine/scene/image_texture.h"

namespace engine {

void ImageTexture::set_image(Image image) {
    image_ = std::move(image);
    changed();
}

void ImageTexture::set_mipmaps(bool on) {
    mipmaps_ = on;
    changed();
}

void ImageTexture::set_filter(Filter f) {
    filter_ = f;
    changed();
}

void ImageTexture::set_repeat(bool on) {
    repeat_ = on;
    changed();
}

}  // namespace engine
