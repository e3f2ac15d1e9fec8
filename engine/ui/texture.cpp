#include "engine/ui/texture.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {
namespace {

io::Image as_rgba(io::Image image) {
    if (!image.valid()) return io::Image{0, 0, 4, {}};
    if (image.channels == 4) return image;
    io::Image out{image.width, image.height, 4, {}};
    out.pixels.resize(static_cast<size_t>(image.width) * image.height * 4);
    for (size_t i = 0, n = static_cast<size_t>(image.width) * image.height; i < n; ++i) {
        out.pixels[i * 4 + 0] = image.pixels[i * 3 + 0];
        out.pixels[i * 4 + 1] = image.pixels[i * 3 + 1];
        out.pixels[i * 4 + 2] = image.pixels[i * 3 + 2];
        out.pixels[i * 4 + 3] = 255;
    }
    return out;
}

std::uint8_t byte_of(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

PixelTexture::PixelTexture(io::Image image) : image_(as_rgba(std::move(image))) {}

std::shared_ptr<PixelTexture> PixelTexture::solid(int width, int height, Color color) {
    io::Image image{std::max(width, 1), std::max(height, 1), 4, {}};
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i + 0] = byte_of(color.r);
        image.pixels[i + 1] = byte_of(color.g);
        image.pixels[i + 2] = byte_of(color.b);
        image.pixels[i + 3] = byte_of(color.a);
    }
    return std::make_shared<PixelTexture>(std::move(image));
}

void PixelTexture::set_image(io::Image image) {
    image_ = as_rgba(std::move(image));
    ++version_;
}

}  // namespace engine
