#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/text/atlas.h"
#include "engine/text/text_types.h"

namespace engine {

/// The fonts, their glyph atlases and the metrics and layout built on them. Everything is CPU
/// side and works headless; a renderer uploads `atlas()` pages whose version has changed.
/// Sizes are clamped to [MIN_SIZE, MAX_SIZE] and outlines to [0, MAX_OUTLINE]. A font whose
/// file is missing borrows the other one; with neither, text measures zero and draws nothing.
/// Main thread only.
class FontLibrary {
  public:
    static constexpr int MIN_SIZE = 1;
    static constexpr int MAX_SIZE = 256;
    static constexpr int MAX_OUTLINE = 32;

    /// Font files to load, one per `Font`.
    struct Paths {
        std::string regular;
        std::string bold;
    };
    /// DejaVu Sans and DejaVu Sans Bold from the system's font folder.
    static Paths default_paths();
    /// The process-wide library on the default fonts, loaded on first use.
    static FontLibrary& shared();

    explicit FontLibrary(const Paths& paths = default_paths(), int page_size = 1024);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    /// Whether `font` draws anything (from its own file or the other font's).
    bool loaded(Font font) const;
    /// Whether `font` has a real glyph (not the missing-glyph box) for `cp`.
    bool has_glyph(Font font, char32_t cp) const;

    FontMetrics metrics(Font font, int size);
    /// Pen advance of one character (px); control characters advance 0.
    float advance(Font font, int size, char32_t cp);
    /// Adjustment between two neighbours (px, usually negative or 0).
    float kerning(Font font, int size, char32_t left, char32_t right);

    /// Width (pen advance) and height (lines x line height) of a UTF-8 text; each "\n" starts
    /// a line.
    TextSize measure(std::string_view text, Font font, int size);
    /// The text broken into lines no wider than `width` (at spaces, inside a word too long for
    /// a line, and at every "\n"); `width` <= 0 breaks at "\n" only.
    WrappedText wrap(std::string_view text, Font font, int size, float width);
    /// Positioned glyph quads of a line or a wrapped block (see `TextStyle`).
    TextLayout layout(std::string_view text, const TextStyle& style);

    /// The bitmap of one glyph, rasterised into the atlas on first request; an `outline` above
    /// 0 gives the stroked outline glyph, meant to be drawn under the fill (outline 0).
    const AtlasGlyph& glyph(Font font, int size, int outline, char32_t cp);
    const GlyphAtlas& atlas() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
