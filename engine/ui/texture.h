#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <utility>

#include "engine/core/color.h"
#include "engine/core/image.h"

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

/// A texture from CPU pixels (display colours). The renderer uploads it again when `version()`
/// has moved on.
class PixelTexture : public CanvasTexture {
  public:
    explicit PixelTexture(Image image) : image_(std::move(image)) {}
    /// A `width` x `height` texture of one colour (placeholders; at least 1 x 1).
    static std::shared_ptr<PixelTexture> solid(int width, int height, Color color);

    glm::ivec2 size() const override { return {image_.width(), image_.height()}; }
    const Image& image() const { return image_; }
    void set_image(Image image);
    std::uint64_t version() const { return version_; }

  private:
    Image image_;
    std::uint64_t version_ = 1;
};

}  // namespace engine
