#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>

#include "engine/core/color.h"
#include "engine/io/image_codec.h"

namespace engine {

/// A picture the interface can draw: a control keeps it by `std::shared_ptr` and the draw list
/// batches by its identity. The renderer finds out what it is (CPU pixels to upload, or a
/// picture it renders itself, such as a sub-view) by its concrete type.
class CanvasTexture {
  public:
    virtual ~CanvasTexture() = default;
    /// Size in pixels.
    virtual glm::ivec2 size() const = 0;
};

/// A texture from CPU pixels (RGBA, rows from the top). The renderer uploads it again when
/// `version()` has moved on.
class PixelTexture : public CanvasTexture {
  public:
    /// An RGB image becomes RGBA; an image that is not valid gives an empty texture.
    explicit PixelTexture(io::Image image);
    /// A `width` x `height` texture of one colour (placeholders).
    static std::shared_ptr<PixelTexture> solid(int width, int height, Color color);

    glm::ivec2 size() const override { return {image_.width, image_.height}; }
    /// Always 4 channels.
    const io::Image& image() const { return image_; }
    void set_image(io::Image image);
    std::uint64_t version() const { return version_; }

  private:
    io::Image image_;
    std::uint64_t version_ = 1;
};

}  // namespace engine
