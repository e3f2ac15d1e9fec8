/*
 * Loads up to two FreeType faces and turns UTF-8 text into measurements, wrapped lines and
 * positioned glyph quads. The public methods clamp the size they are given and pass it to Impl,
 * which owns the faces, the atlas and the two caches. Layout splits the text into lines, walks
 * each one by kerning and then advance, and gets its bitmaps through glyph(), which rasterises on
 * the first request and stores the outcome. Each face holds one current pixel size, so code that
 * loads glyphs or reads kerning goes through face_for first.
 */
#include "engine/text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

#include "engine/core/console.h"
#include "engine/io/utf8.h"

namespace engine {

namespace {

// Must end in a slash, because default_paths appends the file names directly.
constexpr const char* FONT_DIR = "/usr/share/fonts/truetype/dejavu/";
constexpr char32_t REPLACEMENT = 0xFFFD;
// Light hinting keeps the shapes of large display text and rounds advances to whole pixels.
constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

// Covers C0, DEL and C1. These take no width and draw nothing, so a tab or a carriage return in a
// text leaves no gap.
bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

// Impl's methods expect a size that has already passed through here: size_key gives it 16 bits and
// a negative value would spill into the font bits.
int clamp_size(int size) { return std::clamp(size, FontLibrary::MIN_SIZE, FontLibrary::MAX_SIZE); }

std::uint64_t size_key(Font font, int size) {
    return (static_cast<std::uint64_t>(font) << 16) | static_cast<std::uint64_t>(size);
}
// Packs the fields without overlap: font from bit 56, size from bit 40, outline from bit 24,
// character below that. Unicode stops at 0x10FFFF, which needs 21 of the low 24 bits. Bold (1),
// size 16, outline 2, 'A' gives 0x100100002000041. A larger outline or size limit must still fit
// its 16 bits.
std::uint64_t glyph_key(Font font, int size, int outline, char32_t cp) {
    return (size_key(font, size) << 40) | (static_cast<std::uint64_t>(outline) << 24) | cp;
}

// Splits decoded text at every "\n" ("a\n" is two lines, the second empty).
std::vector<std::u32string> split_lines(const std::u32string& text) {
    // Starts with one line, so even an empty text yields one empty line and measures one line
    // high.
    std::vector<std::u32string> lines(1);
    for (char32_t cp : text) {
        if (cp == U'\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(cp);
        }
    }
    return lines;
}

}  // namespace

Font font_from_name(std::string_view name) {
    std::string lower(name);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 0x7F become where char is signed.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "bold" ? Font::Bold : Font::Regular;
}

struct FontLibrary::Impl {
    FT_Library library = nullptr;
    FT_Stroker stroker = nullptr;
    // Indexed by the value of Font, Regular 0 and Bold 1. A null entry means that the font did not
    // load.
    FT_Face faces[2] = {nullptr, nullptr};
    int face_size[2] = {0, 0};  // pixel size each face is set to now
    GlyphAtlas atlas;
    std::unordered_map<std::uint64_t, float> advances;  // (font, size, cp)
    // Keyed by glyph_key with the outline included. glyph() hands out references into this map.
    // They survive a rehash, since unordered_map does not move its elements, and nothing erases
    // entries.
    std::unordered_map<std::uint64_t, AtlasGlyph> glyphs;
    AtlasGlyph empty_glyph;

    explicit Impl(int page_size) : atlas(page_size) {}

    ~Impl() {
        // Faces and the stroker go before the library: FT_Done_FreeType also destroys the faces
        // that are still open, so releasing one afterwards would free it twice.
        for (FT_Face face : faces) {
            if (face) FT_Done_Face(face);
        }
        if (stroker) FT_Stroker_Done(stroker);
        if (library) FT_Done_FreeType(library);
    }

    // The face that draws `font`: its own, else the other one, else none.
    FT_Face face_for(Font font, int size) {
        int index = static_cast<int>(font);
        if (!faces[index]) index = 1 - index;
        FT_Face face = faces[index];
        if (!face) return nullptr;
        if (face_size[index] != size) {
            if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return nullptr;
            face_size[index] = size;
        }
        return face;
    }

    FT_UInt index_of(FT_Face face, char32_t cp) {
        FT_UInt index = FT_Get_Char_Index(face, cp);
        // A missing character shows as the replacement mark when the font has one.
        if (index == 0) index = FT_Get_Char_Index(face, REPLACEMENT);
        return index;
    }

    // The outcome is cached under the requested font, even when the other face supplied it. A
    // failed load is cached too, as 0, and is not tried again.
    float advance(Font font, int size, char32_t cp) {
        if (is_control(cp)) return 0.0f;
        std::uint64_t key = glyph_key(font, size, 0, cp);
        auto it = advances.find(key);
        if (it != advances.end()) return it->second;
        float value = 0.0f;
        if (FT_Face face = face_for(font, size)) {
            if (FT_Load_Glyph(face, index_of(face, cp), LOAD_FLAGS) == 0) {
                // FreeType gives advances in 1/64 pixel, so 640 means 10 px.
                value = static_cast<float>(face->glyph->advance.x) / 64.0f;
            }
        }
        advances.emplace(key, value);
        return value;
    }

    // Not cached. It calls face_for itself because FT_Get_Kerning scales to the face's current
    // size, and an advance answered from the cache does not set that size.
    float kerning(Font font, int size, char32_t left, char32_t right) {
        if (is_control(left) || is_control(right)) return 0.0f;
        FT_Face face = face_for(font, size);
        if (!face || !FT_HAS_KERNING(face)) return 0.0f;
        FT_Vector delta{0, 0};
        if (FT_Get_Kerning(face, index_of(face, left), index_of(face, right), FT_KERNING_DEFAULT,
                           &delta) != 0) {
            return 0.0f;
        }
        return static_cast<float>(delta.x) / 64.0f;
    }

    // The pen after `cp` is appended to a line that ends in `prev` (0: the line is empty).
    float append(Font font, int size, float pen, char32_t prev, char32_t cp) {
        if (prev) pen += kerning(font, size, prev, cp);
        return pen + advance(font, size, cp);
    }

    float line_width(Font font, int size, std::u32string_view line) {
        float pen = 0.0f;
        char32_t prev = 0;
        for (char32_t cp : line) {
            pen = append(font, size, pen, prev, cp);
            prev = cp;
        }
        return pen;
    }

    // Renders one glyph (stroked when `outline` > 0) into the atlas.
    AtlasGlyph rasterise(Font font, int size, int outline, char32_t cp) {
        AtlasGlyph result;
        FT_Face face = face_for(font, size);
        if (!face || is_control(cp)) return result;
        if (FT_Load_Glyph(face, index_of(face, cp), LOAD_FLAGS) != 0) return result;
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &glyph) != 0) return result;
        bool ok = true;
        if (outline > 0) {
            // The outside border alone, filled: the outline covers the fill's whole area too, so
            // no seam shows where the two meet.
            if (!stroker) ok = FT_Stroker_New(library, &stroker) == 0;
            if (ok) {
                // The radius is in 1/64 pixel, so an outline of 2 px becomes 128.
                FT_Stroker_Set(stroker, static_cast<FT_Fixed>(outline) * 64,
                               FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
                // The `true` here and in FT_Glyph_To_Bitmap lets FreeType destroy the source glyph
                // on success and put the new one in `glyph`. On failure `glyph` still holds the
                // old one, so the single FT_Done_Glyph below fits both cases.
                ok = FT_Glyph_StrokeBorder(&glyph, stroker, false, true) == 0;
            }
        }
        if (ok) ok = FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, true) == 0;
        if (ok && glyph->format == FT_GLYPH_FORMAT_BITMAP) {
            auto* bitmap_glyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
            const FT_Bitmap& bitmap = bitmap_glyph->bitmap;
            result.left = bitmap_glyph->left;
            result.top = bitmap_glyph->top;
            int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer && w > 0 && h > 0) {
                // An upward pitch keeps the bottom row first in memory.
                const std::uint8_t* top_row =
                    bitmap.pitch >= 0
                        ? bitmap.buffer
                        : bitmap.buffer + static_cast<std::ptrdiff_t>(h - 1) * -bitmap.pitch;
                // The pitch goes in with its sign, so that stepping by it from the top row always
                // leads downwards. With 3 rows and a pitch of -8, the top row is at buffer + 16
                // and the next at buffer + 8.
                if (!atlas.insert(w, h, top_row, bitmap.pitch, result.page, result.rect)) {
                    console::log(console::Level::Warn, "Text",
                                 "a glyph does not fit an atlas page");
                    // A negative page marks a glyph without a bitmap, and layout skips it.
                    result.page = -1;
                }
            }
        }
        FT_Done_Glyph(glyph);
        return result;
    }

    // Greedy word wrap of one paragraph (no "\n" in it) into lines no wider than `width`.
    void wrap_paragraph(Font font, int size, const std::u32string& text, float width,
                        std::vector<std::u32string>& out) {
        std::u32string line;
        float pen = 0.0f;
        bool has_word = false;  // the line holds more than leading spaces
        size_t i = 0, n = text.size();
        auto push_line = [&] {
            out.push_back(line);
            line.clear();
            pen = 0.0f;
            has_word = false;
        };
        while (i < n) {
            size_t word_start = i;
            while (word_start < n && text[word_start] == U' ') ++word_start;
            size_t word_end = word_start;
            while (word_end < n && text[word_end] != U' ') ++word_end;
            std::u32string_view spaces(text.data() + i, word_start - i);
            std::u32string_view word(text.data() + word_start, word_end - word_start);
            i = word_end;

            // Spaces run on with the word that follows them; a break swallows them.
            float with_spaces = pen;
            // Carries on from the last character of the line, so kerning across the join is
            // counted.
            char32_t prev = line.empty() ? 0 : line.back();
            for (char32_t cp : spaces) {
                with_spaces = append(font, size, with_spaces, prev, cp);
                prev = cp;
            }
            float with_word = with_spaces;
            for (char32_t cp : word) {
                with_word = append(font, size, with_word, prev, cp);
                prev = cp;
            }
            if (word.empty()) {  // spaces that end the paragraph stay when they fit
                if (with_spaces <= width) line.append(spaces);
                break;
            }
            if (with_word <= width) {
                line.append(spaces).append(word);
                pen = with_word;
                has_word = true;
                continue;
            }
            // The word starts a new line; leading spaces that leave it no room are dropped.
            if (has_word) {
                push_line();
            } else {
                line.clear();
                pen = 0.0f;
            }
            // Measured afresh because with_word includes the spaces, the old line and the kerning
            // against it.
            float alone = line_width(font, size, word);
            if (alone <= width) {
                line.assign(word);
                pen = alone;
                has_word = true;
                continue;
            }
            // A word too long for any line breaks between characters; every line keeps at
            // least one character, so a glyph wider than the box still makes progress.
            for (char32_t cp : word) {
                float next = append(font, size, pen, line.empty() ? 0 : line.back(), cp);
                if (next > width && !line.empty()) {
                    push_line();
                    // The character now opens a line, so it is measured without kerning against
                    // the one before the break.
                    next = advance(font, size, cp);
                }
                line.push_back(cp);
                pen = next;
                // The tail of a split word stays open for the next word. With 10 px characters and
                // a width of 30, "abcdefg h" becomes "abc", "def" and "g h".
                has_word = true;
            }
        }
        // Pushed even when empty, so a blank paragraph keeps its height in the block.
        out.push_back(line);
    }

    std::vector<std::u32string> lines_of(std::string_view text, Font font, int size, float width,
                                         bool wrap) {
        std::vector<std::u32string> paragraphs = split_lines(utf8::decode(text));
        // Written as a negated comparison so that a NaN width also means no wrapping.
        if (!wrap || !(width > 0.0f)) return paragraphs;
        std::vector<std::u32string> lines;
        for (const std::u32string& paragraph : paragraphs) {
            wrap_paragraph(font, size, paragraph, width, lines);
        }
        return lines;
    }
};

FontLibrary::Paths FontLibrary::default_paths() {
    return {std::string(FONT_DIR) + "DejaVuSans.ttf",
            std::string(FONT_DIR) + "DejaVuSans-Bold.ttf"};
}

FontLibrary& FontLibrary::shared() {
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary(const Paths& paths, int page_size)
    : impl_(std::make_unique<Impl>(page_size)) {
    if (FT_Init_FreeType(&impl_->library) != 0) {
        // Null tells the destructor that there is no library to release. With both faces null as
        // well, later calls return zeros and the empty glyph.
        impl_->library = nullptr;
        console::log(console::Level::Error, "Text", "FreeType could not start: text will not show");
        return;
    }
    // Same order as Font, because the loop index is also the index into faces.
    const std::string* files[2] = {&paths.regular, &paths.bold};
    for (int i = 0; i < 2; ++i) {
        if (files[i]->empty() ||
            FT_New_Face(impl_->library, files[i]->c_str(), 0, &impl_->faces[i]) != 0) {
            impl_->faces[i] = nullptr;
            console::log(console::Level::Warn, "Text",
                         "cannot load the font " +
                             (files[i]->empty() ? std::string("(no file given)") : *files[i]));
        } else if (FT_Select_Charmap(impl_->faces[i], FT_ENCODING_UNICODE) != 0 ||
                   !FT_IS_SCALABLE(impl_->faces[i])) {
            // Outlines, kerning and any size need a scalable face with a Unicode map.
            FT_Done_Face(impl_->faces[i]);
            impl_->faces[i] = nullptr;
            console::log(console::Level::Warn, "Text", "not a usable font: " + *files[i]);
        }
    }
}

// Defined here because unique_ptr needs the complete Impl in order to delete it.
FontLibrary::~FontLibrary() = default;

// The answer is the same for both fonts, since face_for lets either face stand in for the other.
bool FontLibrary::loaded(Font font) const { return impl_->faces[0] || impl_->faces[1]; }

bool FontLibrary::has_glyph(Font font, char32_t cp) const {
    int index = static_cast<int>(font);
    FT_Face face = impl_->faces[index] ? impl_->faces[index] : impl_->faces[1 - index];
    // Index 0 is FreeType's missing glyph. The replacement mark that index_of would draw instead
    // does not count as having the character.
    return face && FT_Get_Char_Index(face, cp) != 0;
}

FontMetrics FontLibrary::metrics(Font font, int size) {
    size = clamp_size(size);
    FT_Face face = impl_->face_for(font, size);
    // Without a face every metric is 0, which also makes the heights in measure, wrap and layout
    // 0.
    if (!face || face->units_per_EM == 0) return {};
    // From the design units rather than the rounded size metrics, so they grow smoothly.
    float scale = static_cast<float>(size) / static_cast<float>(face->units_per_EM);
    FontMetrics m;
    m.ascent = static_cast<float>(face->ascender) * scale;
    // FreeType's descender is normally negative, below the baseline, so the sign is flipped to
    // give a positive distance.
    m.descent = static_cast<float>(-face->descender) * scale;
    m.line_height = std::max(static_cast<float>(face->height) * scale, m.ascent + m.descent);
    return m;
}

float FontLibrary::advance(Font font, int size, char32_t cp) {
    return impl_->advance(font, clamp_size(size), cp);
}

float FontLibrary::kerning(Font font, int size, char32_t left, char32_t right) {
    return impl_->kerning(font, clamp_size(size), left, right);
}

TextSize FontLibrary::measure(std::string_view text, Font font, int size) {
    size = clamp_size(size);
    TextSize result;
    std::vector<std::u32string> lines = split_lines(utf8::decode(text));
    for (const std::u32string& line : lines) {
        result.width = std::max(result.width, impl_->line_width(font, size, line));
    }
    // Counts every line, so "a\n" is two line heights tall.
    result.height = static_cast<float>(lines.size()) * metrics(font, size).line_height;
    return result;
}

WrappedText FontLibrary::wrap(std::string_view text, Font font, int size, float width) {
    size = clamp_size(size);
    WrappedText result;
    std::vector<std::u32string> lines = impl_->lines_of(text, font, size, width, true);
    for (const std::u32string& line : lines) {
        result.size.width = std::max(result.size.width, impl_->line_width(font, size, line));
        result.lines.push_back(utf8::encode(line));
    }
    result.size.height = static_cast<float>(lines.size()) * metrics(font, size).line_height;
    return result;
}

TextLayout FontLibrary::layout(std::string_view text, const TextStyle& style) {
    Font font = style.font;
    int size = clamp_size(style.font_size);
    int outline = std::clamp(style.outline, 0, MAX_OUTLINE);
    FontMetrics m = metrics(font, size);
    TextLayout result;
    result.ascent = m.ascent;
    std::vector<std::u32string> lines = impl_->lines_of(text, font, size, style.width, style.wrap);

    std::vector<float> widths;
    for (const std::u32string& line : lines) {
        widths.push_back(impl_->line_width(font, size, line));
        result.size.width = std::max(result.size.width, widths.back());
    }
    result.size.height = static_cast<float>(lines.size()) * m.line_height;
    // Without a set width, lines are aligned against the widest one, which then has no slack
    // itself.
    float box = style.width > 0.0f ? style.width : result.size.width;

    // The stroked glyph carries its own left and top, so fill and outline use the same pen and
    // still line up. `top` is measured up from the baseline while y runs down, hence the
    // subtraction: a baseline of 14.84 rounds to 15, and a top of 12 puts the quad at y 3.
    auto add_quad = [](std::vector<GlyphQuad>& quads, const AtlasGlyph& g, float pen_x,
                       float baseline) {
        if (g.page < 0) return;
        GlyphQuad quad;
        quad.page = g.page;
        quad.src_x = g.rect.x;
        quad.src_y = g.rect.y;
        quad.src_w = g.rect.w;
        quad.src_h = g.rect.h;
        // Bitmaps were rendered on whole pixels: keep them there so 2D text stays sharp.
        quad.dst = {std::round(pen_x) + static_cast<float>(g.left),
                    std::round(baseline) - static_cast<float>(g.top), static_cast<float>(g.rect.w),
                    static_cast<float>(g.rect.h)};
        quads.push_back(quad);
    };

    for (size_t i = 0; i < lines.size(); ++i) {
        LayoutLine info;
        info.text = utf8::encode(lines[i]);
        info.width = widths[i];
        info.y = static_cast<float>(i) * m.line_height;
        // Negative when an unwrapped line is wider than the box: centred text then spills over
        // both sides and right-aligned text over the left. A box of 100 and a line of 61 leave 39,
        // so x is 19 centred or 39 at the right.
        float slack = box - widths[i];
        info.x = style.align == HAlign::Center  ? std::floor(slack * 0.5f)
                 : style.align == HAlign::Right ? slack
                                                : 0.0f;
        float baseline = info.y + m.ascent;
        float pen = info.x;
        char32_t prev = 0;
        for (char32_t cp : lines[i]) {
            // The same sum as Impl::append, split in two because the glyph is placed after the
            // kerning and before the advance.
            if (prev) pen += impl_->kerning(font, size, prev, cp);
            if (!is_control(cp) && cp != U' ') {
                add_quad(result.fill_quads, glyph(font, size, 0, cp), pen, baseline);
                if (outline > 0) {
                    add_quad(result.outline_quads, glyph(font, size, outline, cp), pen, baseline);
                }
            }
            pen += impl_->advance(font, size, cp);
            prev = cp;
        }
        result.lines.push_back(std::move(info));
    }
    return result;
}

const AtlasGlyph& FontLibrary::glyph(Font font, int size, int outline, char32_t cp) {
    size = clamp_size(size);
    outline = std::clamp(outline, 0, MAX_OUTLINE);
    if (!loaded(font)) return impl_->empty_glyph;
    std::uint64_t key = glyph_key(font, size, outline, cp);
    auto it = impl_->glyphs.find(key);
    if (it != impl_->glyphs.end()) return it->second;
    // Blank and failed results are stored as well, so each key is rasterised, and can log its
    // warning, only once.
    return impl_->glyphs.emplace(key, impl_->rasterise(font, size, outline, cp)).first->second;
}

const GlyphAtlas& FontLibrary::atlas() const { return impl_->atlas; }

}  // namespace engine
