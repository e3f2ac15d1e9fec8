#include "engine/text/atlas.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
// A shelf this much taller than a bitmap wastes too much: open a new shelf while there is room.
constexpr float SHELF_WASTE = 1.5f;
}  // namespace

GlyphAtlas::GlyphAtlas(int page_size) : page_size_(std::clamp(page_size, 16, 8192)) {}

bool GlyphAtlas::place(PageSpace& space, int w, int h, AtlasRect& rect) {
    // Each bitmap claims one blank column to its right and one blank row below; the page's
    // first row and column stay blank, so every bitmap is framed by zeros.
    int need_w = w + 1, need_h = h + 1;
    Shelf* best = nullptr;
    for (Shelf& shelf : space.shelves) {
        if (shelf.height < need_h || shelf.x + need_w > page_size_) continue;
        if (!best || shelf.height < best->height) best = &shelf;
    }
    bool room_below = space.next_y + need_h <= page_size_;
    if (best && (best->height <= need_h * SHELF_WASTE || !room_below)) {
        rect = {best->x, best->y, w, h};
        best->x += need_w;
        return true;
    }
    if (!room_below) return false;
    space.shelves.push_back({space.next_y, need_h, 1 + need_w});
    rect = {1, space.next_y, w, h};
    space.next_y += need_h;
    return true;
}

bool GlyphAtlas::insert(int w, int h, const std::uint8_t* pixels, int pitch, int& page,
                        AtlasRect& rect) {
    if (w <= 0 || h <= 0 || !pixels || w + 2 > page_size_ || h + 2 > page_size_) return false;
    int found = -1;
    for (int i = 0; i < page_count() && found < 0; ++i) {
        if (place(spaces_[i], w, h, rect)) found = i;
    }
    if (found < 0) {
        AtlasPage fresh;
        fresh.width = fresh.height = page_size_;
        fresh.pixels.assign(static_cast<size_t>(page_size_) * page_size_, 0);
        pages_.push_back(std::move(fresh));
        spaces_.emplace_back();
        found = page_count() - 1;
        if (!place(spaces_.back(), w, h, rect)) return false;
    }
    AtlasPage& target = pages_[found];
    for (int row = 0; row < h; ++row) {
        std::memcpy(&target.pixels[static_cast<size_t>(rect.y + row) * page_size_ + rect.x],
                    pixels + static_cast<std::ptrdiff_t>(row) * pitch, w);
    }
    ++target.version;
    page = found;
    return true;
}

}  // namespace engine
