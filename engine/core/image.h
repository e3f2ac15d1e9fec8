#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/color.h"

namespace engine {

/// An RGBA image of 8 bits per channel in CPU memory, rows top to bottom: the pixels of the
/// scene's textures and the interface's pictures, captured frames, and what engine/io's codec
/// reads and writes (PNG, JPEG). Reads outside the image give transparent black and writes
/// there do nothing; sizes are clamped to 0..MAX_SIZE, and the pixels always fill the image.
class Image {
  public:
    enum class Interpolation { Nearest, Bilinear };
    static constexpr int MAX_SIZE = 16384;
    /// Bytes a pixel: R G B A.
    static constexpr int CHANNELS = 4;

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

    /// width x height x 4 bytes, R G B A, rows from the top.
    std::span<const uint8_t> pixels() const { return data_; }
    std::span<uint8_t> pixels() { return data_; }

    /// Same size and the same bytes.
    bool operator==(const Image&) const = default;

  private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> data_;
};

}  // namespace engine
