/*
 * Shows text in a control. Setters store a value and ask for a redraw; those that affect measuring
 * also ask for a new minimum size. Measuring and wrapping come from the shared FontLibrary, and
 * each draw lays the text out again for the current size. With autowrap the width decides the
 * height, so a size change renews the minimum size.
 */
#include "engine/ui/label.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font.h"
#include "engine/ui/canvas.h"

namespace engine {

Label::Label(std::string text, std::string name)
    : Control(std::move(name)), text_(std::move(text)) {
    set_mouse_filter(MouseFilter::Ignore);
}

// For values compute_minimum_size reads: text, font, font size and wrapping. Other setters only
// redraw.
void Label::changed() {
    update_minimum_size();
    queue_redraw();
}

void Label::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    changed();
}

void Label::set_font(Font font) {
    if (font == font_) return;
    font_ = font;
    changed();
}

void Label::set_font_size(int px) {
    // Clamped before comparing, so an out-of-range request that lands on the current size changes
    // nothing.
    px = std::clamp(px, FontLibrary::MIN_SIZE, FontLibrary::MAX_SIZE);
    if (px == font_size_) return;
    font_size_ = px;
    changed();
}

void Label::set_font_color(Color c) {
    font_color_ = c;
    queue_redraw();
}

void Label::set_outline_size(int px) {
    outline_size_ = std::clamp(px, 0, FontLibrary::MAX_OUTLINE);
    queue_redraw();
}

void Label::set_outline_color(Color c) {
    outline_color_ = c;
    queue_redraw();
}

void Label::set_shadow_color(Color c) {
    shadow_color_ = c;
    queue_redraw();
}

void Label::set_shadow_offset(glm::vec2 px) {
    shadow_offset_ = px;
    queue_redraw();
}

void Label::set_horizontal_alignment(HAlign a) {
    h_align_ = a;
    queue_redraw();
}

void Label::set_vertical_alignment(VAlign a) {
    v_align_ = a;
    queue_redraw();
}

void Label::set_autowrap(bool on) {
    if (on == autowrap_) return;
    autowrap_ = on;
    changed();
}

int Label::line_count() const {
    FontLibrary& lib = FontLibrary::shared();
    // Without autowrap the control's width has no influence on the count.
    float width = autowrap_ ? size().x : 0.0f;
    return std::max(1, static_cast<int>(lib.wrap(text_, font_, font_size_, width).lines.size()));
}

glm::vec2 Label::compute_minimum_size() const {
    FontLibrary& lib = FontLibrary::shared();
    float line = lib.metrics(font_, font_size_).line_height;
    if (autowrap_) {
        // The width is the parent's to give; the height follows it.
        WrappedText w = lib.wrap(text_, font_, font_size_, placed_size().x);
        // A zero minimum width lets the parent make the label narrower. The height never falls
        // below one line, so empty text keeps its row.
        return {0.0f, std::ceil(std::max(w.size.height, line))};
    }
    TextSize t = lib.measure(text_, font_, font_size_);
    return {std::ceil(t.width), std::ceil(std::max(t.height, line))};
}

void Label::size_changed() {
    // Without autowrap the minimum size does not depend on the width.
    if (autowrap_) update_minimum_size();
}

void Label::draw(Canvas& canvas) {
    if (text_.empty()) return;
    glm::vec2 box = size();
    TextStyle style;
    style.font = font_;
    style.font_size = font_size_;
    style.outline = outline_size_;
    style.width = box.x;
    style.wrap = autowrap_;
    style.align = h_align_;
    TextLayout layout = FontLibrary::shared().layout(text_, style);
    float y = 0.0f;
    // Rounds down to a whole unit: box 30 and text 17 give 6.5, so 6. Text taller than the box
    // gets a negative y and sticks out at both ends.
    if (v_align_ == VAlign::Center) y = std::floor((box.y - layout.size.height) * 0.5f);
    if (v_align_ == VAlign::Bottom) y = box.y - layout.size.height;
    glm::vec2 at(0.0f, y);
    // Later drawing covers earlier, so the order must stay shadow, outline, fill. The shadow
    // includes the outline's shape when there is one.
    if (shadow_color_.a > 0.0f) {
        if (outline_size_ > 0)
            canvas.draw_text_layout(layout, at + shadow_offset_, shadow_color_, true);
        canvas.draw_text_layout(layout, at + shadow_offset_, shadow_color_, false);
    }
    if (outline_size_ > 0 && outline_color_.a > 0.0f)
        canvas.draw_text_layout(layout, at, outline_color_, true);
    canvas.draw_text_layout(layout, at, font_color_, false);
}

}  // namespace engine
