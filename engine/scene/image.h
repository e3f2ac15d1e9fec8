#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/color.h"

namespace engine {

/// An RGBA image of 8 bits per channel in CPU memory, rows top to bottom. Reads outside the
/// image give transparent black and writes there do nothing; sizes are clamped to
/// 0..MAX_SIZE.
class Image {
  public:
    enum class Interpolation { Nearest, Bilinear };
    static constexpr int MAX_SIZE = 16384;

    Image() = default;
    Image(int width, int height, Color fill = colors::TRANSPARENT);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    Color get_pixel(int x, int y) const;
    void set_pixel(int x, int y, Color c);
    void fill(Color c);
    /// Scales the picture to the new size (an empty image stays blank at that size).
    void resize(int width, int height, Interpolation interpolation = Interpolation::Bilinear);

    /// width x height x 4 bytes, R G B A.
    const std::vector<uint8_t>& data() const { return data_; }
    std::vector<uint8_t>& data() { return data_; }

  private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> data_;
};

}  // namespace engine
