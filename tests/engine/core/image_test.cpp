/*
 * Checks that an image ignores writes outside its bounds, reads transparent there, and blends
 * between pixels when resized.
 */
#include <gtest/gtest.h>

#include "engine/core/image.h"

using namespace engine;

TEST(Image, PixelsFillAndResize) {
    Image img(2, 1, colors::BLACK);
    img.set_pixel(1, 0, colors::WHITE);
    img.set_pixel(5, 5, colors::WHITE);  // outside: ignored
    EXPECT_EQ(img.get_pixel(-1, 0), colors::TRANSPARENT);
    EXPECT_EQ(img.get_pixel(1, 0), colors::WHITE);
    img.resize(4, 1);
    ASSERT_EQ(img.width(), 4);
    float prev = -1;
    for (int x = 0; x < 4; ++x) {
        float r = img.get_pixel(x, 0).r;
        EXPECT_GT(r, prev);  // a ramp from black to white
        prev = r;
    }
    EXPECT_EQ(img.get_pixel(0, 0).r, 0.0f);
    EXPECT_EQ(img.get_pixel(3, 0).r, 1.0f);
    img.fill(Color(1, 0, 0, 0.5f));
    // The tolerance leaves room for 8-bit storage, where 0.5 falls between 127 and 128.
    EXPECT_NEAR(img.get_pixel(2, 0).a, 0.5f, 1.0f / 255);
}
