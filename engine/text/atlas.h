#pragma once
#include <cstdint>
#include <vector>

namespace engine {

/// One single-channel (coverage, 0..255) atlas page, row-major, `width` bytes a row.
struct AtlasPage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    /// Bumped whenever pixels change: upload the page again when it differs from the last one
    /// uploaded.
    std::uint64_t version = 1;
};

/// A rectangle of pixels in an atlas page.
struct AtlasRect {
    int x = 0, y = 0, w = 0, h = 0;
};

/// Where a glyph's bitmap lies in the atlas and how it sits against the pen.
struct AtlasGlyph {
    int page = -1;   ///< atlas page, -1 when the glyph has no pixels (a space)
    AtlasRect rect;  ///< bitmap in the page (px)
    int left = 0;    ///< bitmap's left edge right of the pen (px)
    int top = 0;     ///< bitmap's top edge above the baseline (px)
};

/// Square pages packed with shelves: a bitmap goes on the best-fitting shelf with room, else on
/// a new shelf, else on a new page. Bitmaps keep a blank pixel to every side so that filtered
/// sampling never bleeds into a neighbour.
class GlyphAtlas {
  public:
    explicit GlyphAtlas(int page_size = 1024);

    /// Copies a `w` x `h` bitmap (rows `pitch` bytes apart) into the atlas; false (nothing
    /// changed) when it is empty or larger than a page.
    bool insert(int w, int h, const std::uint8_t* pixels, int pitch, int& page, AtlasRect& rect);

    int page_size() const { return page_size_; }
    int page_count() const { return static_cast<int>(pages_.size()); }
    const AtlasPage& page(int index) const { return pages_.at(index); }

  private:
    struct Shelf {
        int y = 0, height = 0, x = 1;
    };
    struct PageSpace {
        std::vector<Shelf> shelves;
        int next_y = 1;
    };
    bool place(PageSpace& space, int w, int h, AtlasRect& rect);

    int page_size_;
    std::vector<AtlasPage> pages_;
    std::vector<PageSpace> spaces_;
};

}  // namespace engine
