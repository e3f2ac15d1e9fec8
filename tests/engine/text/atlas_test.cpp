/*
 * Packs bitmaps into fixed-size square pages and checks the result both by rectangle geometry and
 * by reading pixels back. An insert reports its place through the page and rectangle arguments,
 * and a page's version shows whether it was touched. The cases cover many random sizes, the exact
 * size limit, refused input and a source whose rows run upward in memory.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/text/atlas.h"

using namespace engine;

namespace {
// Whether two bitmaps keep at least one blank pixel between them.
bool apart(const AtlasRect& a, const AtlasRect& b) {
    // Being clear on one axis is enough. With a.x = 1 and a.w = 5 the bitmap covers columns 1 to
    // 5, so b.x must be at least 7, which leaves column 6 blank.
    return a.x + a.w + 1 <= b.x || b.x + b.w + 1 <= a.x || a.y + a.h + 1 <= b.y ||
           b.y + b.h + 1 <= a.y;
}
}  // namespace

TEST(GlyphAtlas, PacksWithoutOverlapAndOpensPagesWhenFull) {
    GlyphAtlas atlas(64);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> side(1, 20);
    struct Placed {
        int page;
        AtlasRect rect;
        std::uint8_t value;
    };
    std::vector<Placed> placed;
    for (int i = 0; i < 120; ++i) {
        int w = side(rng), h = side(rng);
        // Gives the 120 bitmaps the values 1 to 120, so a pixel read back identifies its bitmap.
        auto value = static_cast<std::uint8_t>(1 + i % 250);
        std::vector<std::uint8_t> pixels(static_cast<size_t>(w) * h, value);
        Placed p{-1, {}, value};
        ASSERT_TRUE(atlas.insert(w, h, pixels.data(), w, p.page, p.rect));
        EXPECT_EQ(p.rect.w, w);
        EXPECT_EQ(p.rect.h, h);
        // A blank border of one pixel runs around the page: in a 64 pixel page, columns and rows 1
        // to 62 are usable.
        EXPECT_GE(p.rect.x, 1);
        EXPECT_GE(p.rect.y, 1);
        EXPECT_LE(p.rect.x + w, 63);
        EXPECT_LE(p.rect.y + h, 63);
        placed.push_back(p);
    }
    EXPECT_GT(atlas.page_count(), 2);
    // Checked only after the last insert, so that a later bitmap written over an earlier one shows
    // up.
    for (size_t i = 0; i < placed.size(); ++i) {
        for (size_t j = i + 1; j < placed.size(); ++j) {
            if (placed[i].page == placed[j].page) {
                EXPECT_TRUE(apart(placed[i].rect, placed[j].rect)) << i << " and " << j;
            }
        }
        // The pixels landed where the rectangle says.
        const AtlasPage& page = atlas.page(placed[i].page);
        const AtlasRect& r = placed[i].rect;
        // Opposite corners together catch a wrong offset as well as a wrong row stride.
        EXPECT_EQ(page.pixels[(r.y + r.h - 1) * page.width + r.x + r.w - 1], placed[i].value);
        EXPECT_EQ(page.pixels[r.y * page.width + r.x], placed[i].value);
    }
}

TEST(GlyphAtlas, RejectsEmptyAndOversizedBitmapsWithoutChanges) {
    GlyphAtlas atlas(32);
    std::vector<std::uint8_t> big(40 * 40, 255);
    int page = -1;
    AtlasRect rect;
    EXPECT_FALSE(atlas.insert(40, 40, big.data(), 40, page, rect));
    // 31 + 2 border pixels is 33, one more than the page has; 30 + 2 is exactly 32.
    EXPECT_FALSE(atlas.insert(31, 5, big.data(), 40, page, rect));  // no room for the border
    EXPECT_FALSE(atlas.insert(0, 5, big.data(), 40, page, rect));
    EXPECT_FALSE(atlas.insert(5, 5, nullptr, 5, page, rect));
    // A refused bitmap must not open a page either.
    EXPECT_EQ(atlas.page_count(), 0);

    ASSERT_TRUE(atlas.insert(30, 30, big.data(), 40, page, rect));  // the largest that fits
    EXPECT_EQ(page, 0);
    std::uint64_t version = atlas.page(0).version;
    ASSERT_TRUE(atlas.insert(3, 3, big.data(), 40, page, rect));
    EXPECT_EQ(page, 1);  // the first page is full
    EXPECT_EQ(atlas.page(0).version, version);
}

TEST(GlyphAtlas, UpwardPitchCopiesRowsTopDown) {
    GlyphAtlas atlas(16);
    // Bottom row first in memory, as an upward-flowing bitmap stores it.
    std::uint8_t rows[2][3] = {{2, 2, 2}, {1, 1, 1}};
    int page = -1;
    AtlasRect rect;
    // The pointer names the top row, which is last in memory, and the pitch of -3 steps back from
    // rows[1] to rows[0].
    ASSERT_TRUE(atlas.insert(3, 2, rows[1], -3, page, rect));
    const AtlasPage& p = atlas.page(page);
    EXPECT_EQ(p.pixels[rect.y * p.width + rect.x], 1);
    EXPECT_EQ(p.pixels[(rect.y + 1) * p.width + rect.x], 2);
}
