/*
 * Stores pixels as rows of RGBA bytes and converts to and from float colours at the edges.
 * get_pixel() and set_pixel() do the bounds checks, and resize() is built on them: it samples the
 * old picture into a new image, then takes that image's place.
 */
#include "engine/core/image.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
int clamp_dim(int n) { return std::clamp(n, 0, Image::MAX_SIZE); }

uint8_t to_byte(float v) {
    // Written as a negated comparison because NaN fails every ordered comparison and so lands here
    // with the negative values.
    if (!(v > 0.0f)) return 0;  // also NaN
    return static_cast<uint8_t>(std::lround(std::min(v, 1.0f) * 255.0f));
}
}  // namespace

Image::Image(int width, int height, Color fill_color)
    : width_(clamp_dim(width)), height_(clamp_dim(height)) {
    // One zero side makes both zero, so an empty image has a single form and compares equal to a
    // default one.
    if (empty()) width_ = height_ = 0;
    data_.resize(size_t(width_) * height_ * CHANNELS);
    fill(fill_color);
}

Color Image::get_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return colors::TRANSPARENT;
    const uint8_t* p = &data_[(size_t(y) * width_ + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Image::set_pixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &data_[(size_t(y) * width_ + x) * 4];
    p[0] = to_byte(c.r);
    p[1] = to_byte(c.g);
    p[2] = to_byte(c.b);
    p[3] = to_byte(c.a);
}

void Image::fill(Color c) {
    uint8_t px[4] = {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
    for (size_t i = 0; i < data_.size(); ++i) data_[i] = px[i % 4];
}

void Image::resize(int width, int height, Interpolation interpolation) {
    // A separate target keeps the source intact while it is read. Its constructor also clamps the
    // size, so the loops use out's sides, and a zero side means they never divide by it.
    Image out(width, height);
    if (!empty()) {
        for (int y = 0; y < out.height_; ++y) {
            for (int x = 0; x < out.width_; ++x) {
                // Pixel centres map onto pixel centres.
                float sx = (x + 0.5f) * width_ / out.width_ - 0.5f;
                // Going from 4 rows to 2, row 0 gives 0.5 * 4 / 2 - 0.5 = 0.5, halfway between
                // source rows 0 and 1.
                float sy = (y + 0.5f) * height_ / out.height_ - 0.5f;
                Color c;
                if (interpolation == Interpolation::Nearest) {
                    c = get_pixel(std::clamp(int(std::lround(sx)), 0, width_ - 1),
                                  std::clamp(int(std::lround(sy)), 0, height_ - 1));
                } else {
                    int x0 = std::clamp(int(std::floor(sx)), 0, width_ - 1);
                    int y0 = std::clamp(int(std::floor(sy)), 0, height_ - 1);
                    // Repeats the last column or row at the edge; reading beyond it would blend in
                    // transparent black.
                    int x1 = std::min(x0 + 1, width_ - 1), y1 = std::min(y0 + 1, height_ - 1);
                    // Enlarging 2 rows to 4 puts row 0 at -0.25; y0 is clamped to 0 and fy to 0,
                    // so the edge row is used unblended.
                    float fx = std::clamp(sx - x0, 0.0f, 1.0f),
                          fy = std::clamp(sy - y0, 0.0f, 1.0f);
                    Color top = get_pixel(x0, y0).lerp(get_pixel(x1, y0), fx);
                    Color bottom = get_pixel(x0, y1).lerp(get_pixel(x1, y1), fx);
                    c = top.lerp(bottom, fy);
                }
                out.set_pixel(x, y, c);
            }
        }
    }
    *this = std::move(out);
}

}  // namespace engine
