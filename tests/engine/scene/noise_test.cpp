/*
 * Checks generated noise by its statistics instead of against stored pictures: the range of the
 * values, the jump across the wrap-around edges compared with the mean step between neighbours,
 * and repeatability by seed. The remaining tests cover the grey image, degenerate settings, and
 * the version number of an image texture, which has to rise when its image is replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/image.h"
#include "engine/scene/image_texture.h"
#include "engine/scene/noise.h"

using namespace engine;

TEST(Noise, ImagesTileSeamlesslyAndFillZeroToOne) {
    const int W = 64, H = 48;
    for (Noise::Type type : {Noise::Type::SimplexSmooth, Noise::Type::Cellular}) {
        SCOPED_TRACE(type == Noise::Type::Cellular ? "cellular" : "simplex");
        Noise noise;
        noise.type = type;
        noise.seed = 7;
        noise.frequency = 0.09f;
        noise.octaves = 3;
        std::vector<float> v = noise.seamless_values(W, H);
        ASSERT_EQ(v.size(), size_t(W * H));
        // Values are stored row by row: with W = 64, (3, 2) is index 2 * 64 + 3 = 131.
        auto at = [&](int x, int y) { return v[size_t(y) * W + x]; };
        auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        EXPECT_FLOAT_EQ(*lo, 0.0f);
        EXPECT_FLOAT_EQ(*hi, 1.0f);

        // Across the seam the picture changes no more than between ordinary neighbours.
        double inner_x = 0, seam_x = 0, inner_y = 0, seam_y = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x + 1 < W; ++x) inner_x += std::abs(at(x, y) - at(x + 1, y));
            seam_x += std::abs(at(W - 1, y) - at(0, y));
        }
        for (int x = 0; x < W; ++x) {
            for (int y = 0; y + 1 < H; ++y) inner_y += std::abs(at(x, y) - at(x, y + 1));
            seam_y += std::abs(at(x, H - 1) - at(x, 0));
        }
        // Only means can be compared, since the counts differ: 48 * 63 = 3024 inner pairs across,
        // but just 48 seam pairs.
        inner_x /= H * (W - 1);
        seam_x /= H;
        inner_y /= W * (H - 1);
        seam_y /= W;
        EXPECT_GT(inner_x, 0.005);  // not flat
        // The factor of two leaves room for chance, as a seam mean rests on only 48 or 64 pairs.
        EXPECT_LT(seam_x, inner_x * 2.0);
        EXPECT_LT(seam_y, inner_y * 2.0);

        // The same seed gives the same picture, another seed another one.
        EXPECT_EQ(noise.seamless_values(W, H), v);
        noise.seed = 8;
        EXPECT_NE(noise.seamless_values(W, H), v);
    }
}

TEST(Noise, GreyImageAndBadInputs) {
    Noise noise;
    noise.frequency = 0.2f;
    Image img = noise.seamless_image(16, 16);
    ASSERT_EQ(img.width(), 16);
    Color c = img.get_pixel(3, 5);
    EXPECT_EQ(c.r, c.g);
    EXPECT_EQ(c.g, c.b);
    EXPECT_EQ(c.a, 1.0f);
    noise.octaves = 1000;
    noise.frequency = NAN;  // a flat picture rather than NaN or a hang
    // NaN equals nothing, so this comparison would also fail on a NaN value.
    for (float f : noise.seamless_values(8, 8)) EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(noise.seamless_values(-3, 5).empty());
}

TEST(ImageTexture, ANewImageMovesTheVersionOn) {
    auto tex = ImageTexture::create_from_image(Image(2, 1, colors::BLACK));
    uint64_t v = tex->version();
    tex->set_image(Image(8, 8));
    EXPECT_GT(tex->version(), v);
    EXPECT_EQ(tex->width(), 8);
}
