/*
 * Static helpers for the HUD's player colours, point anchoring and outlined labels, none of which
 * keeps state.
 */
#include "game/ui/hud_widget.h"

#include "engine/ui/label.h"

namespace grivvy {

namespace {

constexpr float OUTLINE_OPACITY = 0.85f;
constexpr int OUTLINE_SIZE = 6;

}  // namespace

engine::Color HudHost::player_color(int index) {
    const int n = static_cast<int>(PLAYER_COLORS.size());
    // The second modulo lifts a negative remainder back into the table: with n = 4, index -1 gives
    // -1, then 3, the last colour, while index 5 gives 1.
    return engine::Color::hex(PLAYER_COLORS[static_cast<size_t>(((index % n) + n) % n)]);
}

void HudHost::_pin(engine::Control& control, float ax, float ay, float ox, float oy, float w,
                   float h) {
    control.set_anchors(ax, ay, ax, ay);
    control.set_offsets(ox, oy, ox + w, oy + h);
}

engine::Label* HudHost::_label(engine::Control& parent, int size, engine::Color color) {
    auto* label = parent.make_child<engine::Label>();
    label->set_font(engine::Font::Bold);
    label->set_font_size(size);
    label->set_font_color(color);
    label->set_outline_size(OUTLINE_SIZE);
    label->set_outline_color({0.0f, 0.0f, 0.0f, OUTLINE_OPACITY});
    label->set_mouse_filter(engine::MouseFilter::Ignore);
    return label;
}

}  // namespace grivvy
