#pragma once
#include <memory>

#include "engine/core/image.h"
#include "engine/scene/resource.h"

namespace engine {

/// A texture made at run time from an image. The renderer uploads it (with mipmaps when asked)
/// and uploads it again when `version()` moves on.
class ImageTexture : public Resource {
  public:
    enum class Filter { Nearest, Linear };

    ImageTexture() = default;
    explicit ImageTexture(Image image, bool mipmaps = true)
        : image_(std::move(image)), mipmaps_(mipmaps) {}
    static std::shared_ptr<ImageTexture> create_from_image(Image image, bool mipmaps = true) {
        return std::make_shared<ImageTexture>(std::move(image), mipmaps);
    }

    const Image& image() const { return image_; }
    /// Replaces the picture (any size).
    void set_image(Image image);
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    bool mipmaps() const { return mipmaps_; }
    void set_mipmaps(bool on);
    Filter filter() const { return filter_; }
    void set_filter(Filter f);
    /// Repeats beyond 0..1 (else clamps to the edge).
    bool repeat() const { return repeat_; }
    void set_repeat(bool on);

  private:
    Image image_;
    bool mipmaps_ = true;
    Filter filter_ = Filter::Linear;
    bool repeat_ = true;
};

}  // namespace engine
