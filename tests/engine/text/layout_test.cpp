/*
 * Checks how text is broken into lines and how those lines and their glyph quads are placed. The
 * wrapping tests feed each resulting line back through measure(), so the two must agree on widths,
 * and they compare the text before and after to show that no character is lost. The layout tests
 * take wrap(), measure() and metrics() as their reference and check positions, alignment and quad
 * order against them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text/font.h"

using namespace engine;

namespace {

FontLibrary& fonts() { return FontLibrary::shared(); }

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    // Extraction treats a run of spaces as one break, so the repeated spaces in a test text do not
    // matter when word lists are compared.
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The lines run together without their spaces.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        for (char c : line) {
            // Going byte by byte is fine for UTF-8, as the space byte never occurs inside a
            // multi-byte character.
            if (c != ' ') out += c;
        }
    }
    return out;
}

}  // namespace

TEST(Wrap, LinesFitTheWidthAndKeepEveryWord) {
    struct Case {
        std::string text;
        Font font;
        int size;
        float width;
    };
    const std::vector<Case> cases = {
        {"The quick brown fox jumps over the lazy dog near the old fence", Font::Regular, 24,
         200.0f},
        {"Você encontrou um osso! Leve-o até a casinha do cachorro.", Font::Bold, 32, 260.0f},
        {"•  Dig three holes   ✓ done ♥", Font::Regular, 14, 90.0f},
        {"Huge title text", Font::Bold, 150, 700.0f},
    };
    for (const Case& c : cases) {
        WrappedText wrapped = fonts().wrap(c.text, c.font, c.size, c.width);
        // A text that fitted on one line would prove nothing about breaking.
        ASSERT_GT(wrapped.lines.size(), 1u) << c.text;
        float widest = 0.0f;
        std::string rejoined;
        for (const std::string& line : wrapped.lines) {
            float w = fonts().measure(line, c.font, c.size).width;
            EXPECT_LE(w, c.width) << '"' << line << "\" of " << c.text;
            // The space at a break belongs to neither line; kept, it would widen a line and shift
            // centred or right-aligned text.
            EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << line;
            widest = std::max(widest, w);
            rejoined += line + " ";
        }
        EXPECT_EQ(words_of(rejoined), words_of(c.text));  // breaks only at spaces here
        // The reported width is that of the widest line, not the limit passed in: a limit of 200
        // with a widest line of 187 gives 187.
        EXPECT_FLOAT_EQ(wrapped.size.width, widest);
        EXPECT_NEAR(wrapped.size.height,
                    wrapped.lines.size() * fonts().metrics(c.font, c.size).line_height, 1e-3f);
    }
}

TEST(Wrap, LongWordsBreakBetweenCharacters) {
    const std::string word = "Supercalifragilisticexpialidocious";
    WrappedText wrapped = fonts().wrap("a " + word + " b", Font::Regular, 20, 100.0f);
    // At least "a", two pieces of the long word, and "b".
    ASSERT_GE(wrapped.lines.size(), 4u);
    EXPECT_EQ(wrapped.lines.front(), "a");  // the long word starts its own line
    EXPECT_EQ(joined(wrapped.lines), "a" + word + "b");
    for (const std::string& line : wrapped.lines) {
        EXPECT_LE(fonts().measure(line, Font::Regular, 20).width, 100.0f) << line;
    }

    // A box narrower than any glyph still gets one glyph a line, never an empty one.
    wrapped = fonts().wrap("WÃ♥", Font::Bold, 40, 3.0f);
    // The second and third characters take several bytes each, so this also shows that breaks fall
    // between characters and not inside one.
    EXPECT_EQ(wrapped.lines, (std::vector<std::string>{"W", "Ã", "♥"}));

    // Leading spaces that leave the word no room are dropped, not left as a blank line.
    wrapped = fonts().wrap("      " + word, Font::Regular, 20, 100.0f);
    EXPECT_EQ(joined(wrapped.lines), word);
}

TEST(Wrap, ExplicitNewlinesAreKept) {
    struct Case {
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    // A width of zero or less turns wrapping off, leaving only the breaks in the text. Each
    // newline starts a line even with nothing after it, so "one\n\nthree\n" gives four lines, two
    // of them empty, and empty text gives one. At a width of 1, "aaa bbb\nccc" falls into nine
    // single letters, and the space yields no line.
    const std::vector<Case> cases = {
        {"one\ntwo", 0.0f, {"one", "two"}},
        {"one\n\nthree\n", 0.0f, {"one", "", "three", ""}},
        {"", 100.0f, {""}},
        {"Sniff: Bone\nin the Toy Box: Ball", 1000.0f, {"Sniff: Bone", "in the Toy Box: Ball"}},
        {"aaa bbb\nccc", 1.0f, {"a", "a", "a", "b", "b", "b", "c", "c", "c"}},
        {"no wrap at all without a width", -5.0f, {"no wrap at all without a width"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fonts().wrap(c.text, Font::Regular, 18, c.width).lines, c.lines) << c.text;
    }
    // For several lines the width is that of the longest and the height is the sum, here two line
    // heights.
    TextSize two = fonts().measure("ab\ncdef", Font::Regular, 18);
    EXPECT_FLOAT_EQ(two.width, fonts().measure("cdef", Font::Regular, 18).width);
    EXPECT_FLOAT_EQ(two.height, 2 * fonts().metrics(Font::Regular, 18).line_height);
}

TEST(Layout, AlignmentOffsetsLinesInTheBox) {
    const float box = 400.0f;
    float w = fonts().measure("Pet me!", Font::Bold, 30).width;
    struct Case {
        HAlign align;
        float x;
    };
    // Serves as the zero point: glyph positions in the other alignments are compared with this
    // layout.
    TextLayout left =
        fonts().layout("Pet me!", {.font = Font::Bold, .font_size = 30, .width = box});
    for (const Case& c : {Case{HAlign::Left, 0.0f}, Case{HAlign::Center, std::floor((box - w) / 2)},
                          Case{HAlign::Right, box - w}}) {
        TextLayout layout = fonts().layout(
            "Pet me!", {.font = Font::Bold, .font_size = 30, .width = box, .align = c.align});
        ASSERT_EQ(layout.lines.size(), 1u);
        EXPECT_FLOAT_EQ(layout.lines[0].x, c.x);
        EXPECT_FLOAT_EQ(layout.lines[0].width, w);
        ASSERT_EQ(layout.fill_quads.size(), left.fill_quads.size());
        for (size_t i = 0; i < layout.fill_quads.size(); ++i) {
            // Each glyph must shift by the same amount as its line; the tolerance of one pixel
            // leaves room for rounding.
            EXPECT_NEAR(layout.fill_quads[i].dst.x - left.fill_quads[i].dst.x, c.x, 1.0f);
        }
    }
    // Without a box a line aligns within the widest line.
    TextLayout block =
        fonts().layout("wide line here\nab", {.font_size = 20, .align = HAlign::Right});
    ASSERT_EQ(block.lines.size(), 2u);
    // The widest line fills the block and so starts at 0, while the short one is pushed over until
    // its right edge meets the block's.
    EXPECT_FLOAT_EQ(block.lines[0].x, 0.0f);
    EXPECT_FLOAT_EQ(block.lines[1].x + block.lines[1].width, block.size.width);
}

TEST(Layout, WrappedBlockPlacesGlyphsOnTheirLines) {
    TextStyle style{
        .font_size = 28, .outline = 6, .width = 220.0f, .wrap = true, .align = HAlign::Center};
    const std::string text = "in the Toy Box: Ball, Rope Toy";
    TextLayout layout = fonts().layout(text, style);
    // The same text, size and width as in the style above, so layout() has to break exactly where
    // wrap() does.
    WrappedText wrapped = fonts().wrap(text, Font::Regular, 28, 220.0f);
    FontMetrics m = fonts().metrics(Font::Regular, 28);
    ASSERT_EQ(layout.lines.size(), wrapped.lines.size());
    ASSERT_GT(layout.lines.size(), 1u);
    size_t visible = 0;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        EXPECT_EQ(layout.lines[i].text, wrapped.lines[i]);
        EXPECT_FLOAT_EQ(layout.lines[i].y, i * m.line_height);
        EXPECT_FLOAT_EQ(layout.lines[i].x, std::floor((220.0f - layout.lines[i].width) / 2));
        // Spaces get no quad. Counting bytes equals counting glyphs only because this text is
        // plain ASCII; an accented letter would count twice.
        for (char c : wrapped.lines[i]) visible += c != ' ';
    }
    ASSERT_EQ(layout.fill_quads.size(), visible);
    ASSERT_EQ(layout.outline_quads.size(), visible);
    // Glyph quads sit inside their line's band (outlines reach `outline` px further), in order.
    size_t q = 0;
    // Quads form one flat list over the lines, so q runs on from line to line and must advance
    // only for characters that have a quad.
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        float top = layout.lines[i].y, bottom = top + m.line_height;
        // Starts anew for each line, as x jumps back to the left; the very low value lets the
        // first glyph pass.
        float last_x = -1e9f;
        for (char c : wrapped.lines[i]) {
            if (c == ' ') continue;
            const GlyphQuad& fill = layout.fill_quads[q];
            const GlyphQuad& outline = layout.outline_quads[q];
            EXPECT_GE(fill.dst.y, top - 1.0f);
            EXPECT_LE(fill.dst.y + fill.dst.h, bottom + 1.0f);
            EXPECT_GT(fill.dst.x, last_x);
            // The outline bitmap is 6 pixels larger on every side, so its quad begins 6 pixels
            // further left and further up to stay centred on the fill.
            EXPECT_NEAR(outline.dst.x, fill.dst.x - 6.0f, 1.0f);
            EXPECT_NEAR(outline.dst.y, fill.dst.y - 6.0f, 1.0f);
            // Glyphs are drawn at the size they have in the atlas, without scaling.
            EXPECT_FLOAT_EQ(fill.dst.w, static_cast<float>(fill.src_w));
            last_x = fill.dst.x;
            ++q;
        }
    }
    // The block keeps the size of its text, as wrap() reports it, and is not widened to the 220
    // pixel box in which the lines are centred.
    EXPECT_FLOAT_EQ(layout.size.width, wrapped.size.width);
    EXPECT_FLOAT_EQ(layout.size.height, wrapped.size.height);
    EXPECT_FLOAT_EQ(layout.ascent, m.ascent);
}
