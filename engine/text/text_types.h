#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The game's two typefaces.
enum class Font : std::uint8_t { Regular, Bold };

/// "bold" (any case) is `Font::Bold`; every other name is `Font::Regular`.
Font font_from_name(std::string_view name);

/// Vertical metrics of a font at one pixel size (px).
struct FontMetrics {
    float ascent = 0.0f;       ///< baseline below the line's top (px)
    float descent = 0.0f;      ///< lowest ink below the baseline (px, positive)
    float line_height = 0.0f;  ///< distance between the tops of two lines (px)
};

/// A text's extent (px).
struct TextSize {
    float width = 0.0f;
    float height = 0.0f;
};

/// A text broken into lines.
struct WrappedText {
    std::vector<std::string> lines;  ///< UTF-8, invalid bytes replaced by U+FFFD
    TextSize size;                   ///< widest line x (lines x line height)
};

enum class HAlign { Left, Center, Right };

/// How to lay out a text.
struct TextStyle {
    Font font = Font::Regular;
    int font_size = 16;  ///< px
    int outline = 0;     ///< outline thickness (px); 0 lays out no outline quads
    float width = 0.0f;  ///< box width for alignment and wrapping (px); 0: the widest line
    bool wrap = false;   ///< break lines to fit `width`
    HAlign align = HAlign::Left;
};

/// A rectangle in text space (px, y down, from the block's top-left).
struct QuadRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

/// One glyph to draw: its source rectangle in an atlas page and its place in the block.
struct GlyphQuad {
    int page = 0;
    int src_x = 0, src_y = 0, src_w = 0, src_h = 0;  ///< in the page (px)
    QuadRect dst;
};

/// One laid-out line.
struct LayoutLine {
    std::string text;
    float x = 0.0f;      ///< left edge after alignment (px)
    float y = 0.0f;      ///< top (px)
    float width = 0.0f;  ///< pen advance (px)
};

/// A laid-out block. Draw every outline quad first, then every fill quad, so that no outline
/// covers a neighbouring fill.
struct TextLayout {
    std::vector<GlyphQuad> outline_quads;
    std::vector<GlyphQuad> fill_quads;
    std::vector<LayoutLine> lines;
    TextSize size;        ///< widest line x (lines x line height); alignment is in `lines`
    float ascent = 0.0f;  ///< first baseline below the top (px)
};

}  // namespace engine
