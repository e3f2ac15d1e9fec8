/*
 * Holds a label's text settings and estimates its bounds without shaping the text. The setters for
 * text, font size and outline raise the version only on a real change, while the pixel size leaves
 * it alone.
 */
#include "engine/scene/label3d.h"

#include <algorithm>
#include <cmath>

namespace engine {

Label3D::Label3D(std::string name) : GeometryInstance3D(std::move(name)) { set_cast_shadow(false); }

void Label3D::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    ++version_;
}

void Label3D::set_font_size(int size) {
    // Clamped before the comparison, so asking for 2000 on a label already at 1024 counts as no
    // change.
    size = std::clamp(size, 1, 1024);
    if (size == font_size_) return;
    font_size_ = size;
    ++version_;
}

void Label3D::set_outline_size(int size) {
    size = std::clamp(size, 0, 512);
    if (size == outline_size_) return;
    outline_size_ = size;
    ++version_;
}

void Label3D::set_pixel_size(float s) {
    // NaN, infinity, zero and negative sizes are ignored and the old size stays.
    if (std::isfinite(s) && s > 0) pixel_size_ = s;
}

AABB Label3D::local_aabb() const {
    // Glyphs average about 0.6 em wide; count code points, not the bytes after the first.
    int longest = 0, line = 0, lines = 1;
    for (unsigned char ch : text_) {
        if (ch == '\n') {
            ++lines;
            line = 0;
        } else if ((ch & 0xC0) != 0x80) {
            longest = std::max(longest, ++line);
        }
    }
    float em = (font_size_ + 2.0f * outline_size_) * pixel_size_;
    // With the default sizes, a longest line of 10 characters gives a half width of 0.48 for the
    // glyphs plus 0.06 for the outline, 0.54 in all.
    glm::vec3 half(longest * 0.6f * font_size_ * pixel_size_ * 0.5f + outline_size_ * pixel_size_,
                   lines * em * 0.5f, 0.0f);
    // A label turned to the camera may face any way.
    if (billboard_) half = glm::vec3(std::max(half.x, half.y));
    return {-half, half * 2.0f};
}

}  // namespace engine
