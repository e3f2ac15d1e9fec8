/*
 * Paints three simple controls over their placed rectangle: a style box, a flat colour and a
 * texture. Setters store the new state and then ask for a redraw, a new minimum size or both,
 * depending on what the state affects. Drawing happens later and reads that state in local
 * coordinates, with 0,0 at the control's top-left corner.
 */
#include "engine/ui/panel.h"

#include <algorithm>

#include "engine/ui/canvas.h"
#include "engine/ui/containers.h"

namespace engine {

Panel::Panel(std::string name) : Control(std::move(name)), style_(default_panel_style()) {}

void Panel::set_style(std::optional<StyleBoxFlat> style) {
    style_ = std::move(style);
    queue_redraw();
}

void Panel::draw(Canvas& canvas) {
    if (style_) style_->draw(canvas, Rect2(glm::vec2(0.0f), placed_size()));
}

ColorRect::ColorRect(Color color, std::string name) : Control(std::move(name)), color_(color) {}

void ColorRect::set_color(Color c) {
    if (c == color_) return;
    color_ = c;
    queue_redraw();
}

void ColorRect::draw(Canvas& canvas) {
    canvas.draw_rect(Rect2(glm::vec2(0.0f), placed_size()), color_);
}

TextureRect::TextureRect(std::string name) : Control(std::move(name)) {
    set_mouse_filter(MouseFilter::Pass);
}

void TextureRect::set_texture(std::shared_ptr<const CanvasTexture> texture) {
    texture_ = std::move(texture);
    update_minimum_size();
    queue_redraw();
}

void TextureRect::set_stretch(Stretch s) {
    stretch_ = s;
    queue_redraw();
}

void TextureRect::set_keeps_texture_size(bool on) {
    keep_size_ = on;
    update_minimum_size();
}

glm::vec2 TextureRect::compute_minimum_size() const {
    if (!keep_size_ || !texture_) return {0.0f, 0.0f};
    return glm::vec2(texture_->size());
}

void TextureRect::draw(Canvas& canvas) {
    if (!texture_) return;
    glm::vec2 box = placed_size();
    glm::vec2 tex(texture_->size());
    // Written as negated comparisons so that NaN is turned away too; the scale factors below
    // divide by the texture's size.
    if (!(tex.x > 0.0f) || !(tex.y > 0.0f) || !(box.x > 0.0f) || !(box.y > 0.0f)) return;
    switch (stretch_) {
        case Stretch::Scale:
            canvas.draw_texture_rect(texture_, Rect2(glm::vec2(0.0f), box));
            break;
        case Stretch::KeepAspectCentered: {
            // The smaller ratio lets both sides fit: a 50x50 texture in a 200x100 box gets k = 2,
            // is drawn 100x100 and starts at x = 50.
            float k = std::min(box.x / tex.x, box.y / tex.y);
            glm::vec2 s = tex * k;
            canvas.draw_texture_rect(texture_, Rect2((box - s) * 0.5f, s));
            break;
        }
        case Stretch::KeepAspectCovered: {
            // The larger ratio covers both sides, and the surplus is cut in texture pixels: 50x50
            // in 200x100 gives k = 4, so the region is 50x25 starting at y = 12.5.
            float k = std::max(box.x / tex.x, box.y / tex.y);
            glm::vec2 src = box / k;
            canvas.draw_texture_rect_region(texture_, Rect2(glm::vec2(0.0f), box),
                                            Rect2((tex - src) * 0.5f, src));
            break;
        }
    }
}

}  // namespace engine
