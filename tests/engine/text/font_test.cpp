/*
 * Tests font loading, metrics, measuring, glyph bitmaps and their atlas pages, mostly through
 * relations between results, such as a width against the sum of its advances, since exact pixel
 * values depend on the font. Tests that only ask questions use the shared library, whose glyph
 * cache carries over from one test to the next. Those that depend on page numbers, versions, page
 * size or font paths build a FontLibrary of their own, so earlier glyphs cannot disturb them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/font.h"

using namespace engine;

namespace {

FontLibrary& fonts() { return FontLibrary::shared(); }

// Whether the glyph's rectangle in its page holds any ink.
bool has_ink(const FontLibrary& lib, const AtlasGlyph& g) {
    // Page -1 marks a glyph without a bitmap, so this must come before the page lookup.
    if (g.page < 0 || g.rect.w <= 0 || g.rect.h <= 0) return false;
    const AtlasPage& page = lib.atlas().page(g.page);
    for (int y = g.rect.y; y < g.rect.y + g.rect.h; ++y) {
        for (int x = g.rect.x; x < g.rect.x + g.rect.w; ++x) {
            if (page.pixels[y * page.width + x] > 0) return true;
        }
    }
    return false;
}

std::string missing_font() { return "/nonexistent/grivvy/NoSuchFont.ttf"; }

}  // namespace

TEST(FontLibrary, LoadsBothFontsAndNamesThem) {
    EXPECT_TRUE(fonts().loaded(Font::Regular));
    EXPECT_TRUE(fonts().loaded(Font::Bold));
    // Names match in either capitalisation shown here, and an unknown name falls back to Regular
    // instead of failing.
    EXPECT_EQ(font_from_name("bold"), Font::Bold);
    EXPECT_EQ(font_from_name("Bold"), Font::Bold);
    EXPECT_EQ(font_from_name("regular"), Font::Regular);
    EXPECT_EQ(font_from_name("nonsense"), Font::Regular);
}

TEST(FontLibrary, MetricsScaleWithSize) {
    FontMetrics small = fonts().metrics(Font::Regular, 14);
    FontMetrics big = fonts().metrics(Font::Regular, 140);
    EXPECT_GT(small.ascent, small.descent);
    EXPECT_GT(small.descent, 0.0f);
    // Not an equality: a font may add a gap between lines on top of ascent and descent.
    EXPECT_GE(small.line_height, small.ascent + small.descent);
    // 140 / 14 = 10, and the tight tolerance means metrics are not rounded to whole pixels at each
    // size.
    EXPECT_NEAR(big.ascent, small.ascent * 10.0f, 0.01f);
    EXPECT_NEAR(big.line_height, small.line_height * 10.0f, 0.01f);
}

TEST(FontLibrary, MeasureGrowsWithSizeAndLength) {
    const std::string text = "Olá, mundo! Ração × 3°";
    TextSize last{};
    for (int size : {14, 18, 24, 32, 48, 64, 96, 128, 150}) {
        TextSize s = fonts().measure(text, Font::Regular, size);
        EXPECT_GT(s.width, last.width) << size;
        EXPECT_GT(s.height, last.height) << size;
        last = s;
    }
    float last_width = 0.0f;
    std::string prefix;
    // Each piece is one whole character in UTF-8, so the growing prefix never ends inside a
    // multi-byte sequence. The space has to add width too.
    for (const char* piece : {"P", "e", "t", "ã", "o", " ", "•", "✓", "♥"}) {
        prefix += piece;
        float width = fonts().measure(prefix, Font::Regular, 24).width;
        EXPECT_GT(width, last_width) << prefix;
        last_width = width;
    }
}

TEST(FontLibrary, MeasureIsAdvancesPlusKerning) {
    struct Pair {
        char32_t a, b;
        const char* text;
    };
    // The code points and the string of a pair must spell the same text, as one side is summed by
    // hand and the other measured.
    for (const Pair& p : {Pair{U'A', U'B', "AB"}, Pair{U'A', U'V', "AV"}, Pair{U'T', U'o', "To"},
                          Pair{U'ç', U'ã', "çã"}}) {
        for (Font font : {Font::Regular, Font::Bold}) {
            float expected = fonts().advance(font, 40, p.a) + fonts().advance(font, 40, p.b) +
                             fonts().kerning(font, 40, p.a, p.b);
            EXPECT_NEAR(fonts().measure(p.text, font, 40).width, expected, 0.01f) << p.text;
        }
    }
    // The font's kerning is applied, not just read: "AV" sits tighter than its advances.
    EXPECT_LT(fonts().kerning(Font::Regular, 40, U'A', U'V'), 0.0f);
    // Empty text still counts as one line: no width, but a full line height.
    TextSize empty = fonts().measure("", Font::Regular, 20);
    EXPECT_EQ(empty.width, 0.0f);
    EXPECT_NEAR(empty.height, fonts().metrics(Font::Regular, 20).line_height, 1e-4f);
}

TEST(FontLibrary, BoldIsWiderThanRegular) {
    for (int size : {14, 40, 150}) {
        EXPECT_GT(fonts().measure("Grivvy's backyard", Font::Bold, size).width,
                  fonts().measure("Grivvy's backyard", Font::Regular, size).width)
            << size;
    }
}

TEST(FontLibrary, GameGlyphsHaveRealBitmaps) {
    // A UTF-32 string holds one code point per element, so the loop needs no decoding.
    const std::u32string glyphs = U"AZaz09!?%áâãàçéêíóôõúÁÂÃÀÇÉÊÍÓÔÕÚ•✓♥×°";
    for (Font font : {Font::Regular, Font::Bold}) {
        for (char32_t cp : glyphs) {
            EXPECT_TRUE(fonts().has_glyph(font, cp)) << std::hex << static_cast<int>(cp);
            // Having the glyph in the font is not enough; its pixels must also have reached the
            // atlas, as a plain fill here and with an outline of 6 below.
            EXPECT_TRUE(has_ink(fonts(), fonts().glyph(font, 24, 0, cp)))
                << std::hex << static_cast<int>(cp);
            EXPECT_TRUE(has_ink(fonts(), fonts().glyph(font, 24, 6, cp)))
                << std::hex << static_cast<int>(cp);
        }
    }
    // A space has no page and no bitmap but still moves the pen, so callers must test the page
    // before using the rectangle.
    EXPECT_EQ(fonts().glyph(Font::Regular, 24, 0, U' ').page, -1);  // nothing to draw
    EXPECT_GT(fonts().advance(Font::Regular, 24, U' '), 0.0f);
}

TEST(FontLibrary, OutlineGlyphsGrowByTwiceTheOutline) {
    for (int size : {14, 48, 150}) {
        for (int outline : {1, 8, 22}) {
            for (char32_t cp : {U'H', U'o', U'♥'}) {
                // This reference is still read after the next glyph() call, so adding a glyph must
                // leave references handed out earlier valid.
                const AtlasGlyph& fill = fonts().glyph(Font::Bold, size, 0, cp);
                const AtlasGlyph& line = fonts().glyph(Font::Bold, size, outline, cp);
                ASSERT_GE(fill.page, 0);
                ASSERT_GE(line.page, 0);
                // The outline grows on both sides: 8 pixels make the bitmap about 16 wider and 16
                // taller, give or take 2 for rounding.
                EXPECT_NEAR(line.rect.w - fill.rect.w, 2 * outline, 2) << size << "/" << outline;
                EXPECT_NEAR(line.rect.h - fill.rect.h, 2 * outline, 2) << size << "/" << outline;
                // The left edge moves to a smaller value while top moves to a larger one, because
                // top is measured upward.
                EXPECT_NEAR(fill.left - line.left, outline, 1);  // centred on the fill
                EXPECT_NEAR(line.top - fill.top, outline, 1);
            }
        }
    }
}

TEST(FontLibrary, PageVersionChangesOnlyForNewGlyphs) {
    FontLibrary lib;
    const AtlasGlyph& a = lib.glyph(Font::Regular, 30, 0, U'A');
    ASSERT_EQ(a.page, 0);
    std::uint64_t version = lib.atlas().page(0).version;
    // A copy, so that the comparison below is with the old position even if the cached entry were
    // to change.
    AtlasRect first = a.rect;

    const AtlasGlyph& again = lib.glyph(Font::Regular, 30, 0, U'A');
    EXPECT_EQ(lib.atlas().page(0).version, version);
    EXPECT_EQ(again.rect.x, first.x);
    EXPECT_EQ(again.rect.y, first.y);
    // This also relies on the default style being Regular without an outline; other defaults would
    // add glyphs and raise the version.
    lib.layout("AAA   A", {.font_size = 30});  // only cached glyphs and spaces
    EXPECT_EQ(lib.atlas().page(0).version, version);

    lib.glyph(Font::Regular, 30, 0, U'B');
    EXPECT_GT(lib.atlas().page(0).version, version);
    version = lib.atlas().page(0).version;
    lib.glyph(Font::Regular, 30, 4, U'A');  // the outline is a glyph of its own
    EXPECT_GT(lib.atlas().page(0).version, version);
    version = lib.atlas().page(0).version;
    lib.glyph(Font::Regular, 31, 0, U'A');  // and so is another size
    EXPECT_GT(lib.atlas().page(0).version, version);
}

TEST(FontLibrary, FullPagesSpillIntoNewOnes) {
    // Small pages force the spill: 26 fills and 26 outlined bitmaps are needed, and the outline
    // alone adds 2 * 22 = 44 pixels to each side length of the latter.
    FontLibrary lib(FontLibrary::default_paths(), 256);
    TextLayout layout = lib.layout("ABCDEFGHIJKLMNOPQRSTUVWXYZ", {.font_size = 120, .outline = 22});
    EXPECT_GT(lib.atlas().page_count(), 1);
    ASSERT_EQ(layout.fill_quads.size(), 26u);
    ASSERT_EQ(layout.outline_quads.size(), 26u);
    for (const GlyphQuad& q : layout.fill_quads) {
        // Quads from one layout may lie on different pages, so each carries its own page index,
        // and its source rectangle must stay inside that 256 pixel page.
        ASSERT_LT(q.page, lib.atlas().page_count());
        EXPECT_LE(q.src_x + q.src_w, 256);
        EXPECT_LE(q.src_y + q.src_h, 256);
    }
}

TEST(FontLibrary, ExtremeSizesAreClampedNotFatal) {
    EXPECT_EQ(fonts().measure("abc", Font::Regular, 0).width,
              fonts().measure("abc", Font::Regular, FontLibrary::MIN_SIZE).width);
    EXPECT_EQ(fonts().measure("abc", Font::Regular, 1000000).width,
              fonts().measure("abc", Font::Regular, FontLibrary::MAX_SIZE).width);
    // Size and outline are both far out of range here, yet the glyph must still come out small
    // enough to fit a page.
    const AtlasGlyph& huge = fonts().glyph(Font::Bold, 1000000, 1000, U'W');
    EXPECT_GE(huge.page, 0);
    // A negative outline counts as none, so no outline quads are made.
    EXPECT_TRUE(fonts().layout("W", {.font_size = -5, .outline = -3}).outline_quads.empty());
}

TEST(FontLibrary, MissingFontBorrowsTheOther) {
    FontLibrary::Paths paths = FontLibrary::default_paths();
    paths.regular = missing_font();
    FontLibrary lib(paths);
    // Loaded means usable: Regular reports true although its own file is missing, because the Bold
    // face stands in for it.
    EXPECT_TRUE(lib.loaded(Font::Regular));
    EXPECT_GT(lib.measure("Hello", Font::Regular, 20).width, 0.0f);
    // Equal widths show that both names now lead to the same face.
    EXPECT_EQ(lib.measure("Hello", Font::Regular, 20).width,
              lib.measure("Hello", Font::Bold, 20).width);
    EXPECT_EQ(lib.layout("Hello", {.font_size = 20}).fill_quads.size(), 5u);
}

TEST(FontLibrary, NoFontsMeansZeroSizeAndNothingToDraw) {
    // With neither font available the calls still return, giving zeros, page -1 or empty lists,
    // and no atlas page is opened.
    FontLibrary lib({missing_font(), ""});
    EXPECT_FALSE(lib.loaded(Font::Regular));
    EXPECT_FALSE(lib.has_glyph(Font::Bold, U'A'));
    TextSize size = lib.measure("Hello\nworld", Font::Bold, 20);
    EXPECT_EQ(size.width, 0.0f);
    EXPECT_EQ(size.height, 0.0f);
    EXPECT_EQ(lib.metrics(Font::Regular, 20).line_height, 0.0f);
    EXPECT_EQ(lib.glyph(Font::Regular, 20, 4, U'A').page, -1);
    // A positive width limit asks for real wrapping, which has to finish even though no text has
    // any width.
    WrappedText wrapped = lib.wrap("a few words", Font::Regular, 20, 10.0f);
    EXPECT_EQ(wrapped.size.width, 0.0f);
    TextLayout layout = lib.layout(
        "Hello", {.font_size = 20, .outline = 4, .width = 100.0f, .align = HAlign::Center});
    EXPECT_TRUE(layout.fill_quads.empty());
    EXPECT_TRUE(layout.outline_quads.empty());
    EXPECT_EQ(lib.atlas().page_count(), 0);
}

TEST(FontLibrary, InvalidUtf8IsReplaced) {
    struct Case {
        std::string input, expected;
    };
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    // The first literal is split because a hex escape takes in every hex digit that follows, so
    // "b" would become part of it. Each byte that cannot belong to a valid sequence becomes one
    // U+FFFD: ED may not be followed by A0, since that would encode a surrogate, so ED, A0 and 80
    // are replaced one by one, giving three.
    for (const Case& c :
         {Case{"a\xFF"
               "b",
               "a" + r + "b"},
          Case{"end\xC3", "end" + r}, Case{"\xC0\xAF", r + r}, Case{"\xED\xA0\x80", r + r + r},
          Case{"\xF4\x90\x80\x80", r + r + r + r}, Case{"ok ã", "ok ã"}}) {
        // A width of zero turns wrapping off, so the single line returned is the whole text after
        // the replacements.
        WrappedText wrapped = fonts().wrap(c.input, Font::Regular, 20, 0.0f);
        ASSERT_EQ(wrapped.lines.size(), 1u);
        EXPECT_EQ(wrapped.lines[0], c.expected);
        EXPECT_EQ(fonts().measure(c.input, Font::Regular, 20).width,
                  fonts().measure(c.expected, Font::Regular, 20).width);
    }
}
