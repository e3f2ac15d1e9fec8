/*
 * Builds one styled button from a look and hangs it under the parent. The look's one colour is
 * lightened or darkened for each state, on the shared shape made by box(); rimmed() and
 * focus_ring() start from that shape and change it. Two handlers then form a chain: the pointer
 * entering grabs the focus, and gaining the focus plays the step, so mouse and keys sound alike.
 */
#include "game/ui/title_button.h"

#include <algorithm>

#include "engine/ui/button.h"
#include "engine/ui/style_box.h"
#include "game/core/game.h"
#include "game/pause_menu/icon.h"

namespace grivvy {

namespace {

using engine::ButtonState;
using engine::Color;

constexpr float RADIUS = 30.0f;
// The left margin keeps the text clear of the badge, which ends at 14 + 60 = 74 px at its largest.
constexpr float MARGIN_LEFT = 76.0f, MARGIN_RIGHT = 20.0f, MARGIN_Y = 6.0f;  // px
const Color SHADOW{0.15f, 0.08f, 0.02f, 0.3f};
constexpr float SHADOW_SIZE = 4.0f;
constexpr glm::vec2 SHADOW_OFFSET{0.0f, 6.0f};
const Color PRESSED_RIM = Color::hex("#fff3c4");
constexpr float PRESSED_RIM_WIDTH = 5.0f;
const Color FOCUS_RING = Color::hex("#ffe14d");
constexpr float FOCUS_WIDTH = 7.0f, FOCUS_OUTSIDE = 5.0f;
constexpr int OUTLINE = 8;
constexpr float ICON_LEFT = 14.0f, ICON_MAX = 60.0f, ICON_INSET = 20.0f;
constexpr float STEP_PITCH = 1.7f, STEP_DB = -4.0f;

engine::StyleBoxFlat box(Color fill) {
    engine::StyleBoxFlat b = engine::StyleBoxFlat::filled(fill, RADIUS);
    b.content_margin = {MARGIN_LEFT, MARGIN_Y, MARGIN_RIGHT, MARGIN_Y};
    b.shadow_color = SHADOW;
    b.shadow_size = SHADOW_SIZE;
    b.shadow_offset = SHADOW_OFFSET;
    return b;
}

engine::StyleBoxFlat rimmed(Color fill) {
    engine::StyleBoxFlat b = box(fill);
    b.set_border_width_all(PRESSED_RIM_WIDTH);
    b.border_color = PRESSED_RIM;
    return b;
}

engine::StyleBoxFlat focus_ring() {
    engine::StyleBoxFlat b = box(engine::colors::TRANSPARENT);
    // Only the border is wanted: the fill and shadow that box() brings would add to those of the
    // button's own state.
    b.draw_center = false;
    b.shadow_size = 0.0f;
    b.set_border_width_all(FOCUS_WIDTH);
    b.border_color = FOCUS_RING;
    b.set_expand_margin_all(FOCUS_OUTSIDE);
    return b;
}

void style(engine::Button& button, const TitleButtonLook& look) {
    const Color c = look.color;
    button.set_style(ButtonState::Normal, box(look.chip ? c.darkened(0.25f) : c));
    button.set_style(ButtonState::Hover, box(c.lightened(0.10f)));
    // For a chip, Pressed means switched on, so it lights up and gets the rim; a plain button
    // darkens while it is held.
    button.set_style(ButtonState::Pressed,
                     look.chip ? rimmed(c.lightened(0.05f)) : box(c.darkened(0.15f)));
    button.set_style(ButtonState::HoverPressed, rimmed(c.lightened(0.12f)));
    button.set_style(ButtonState::Focus, focus_ring());
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed,
                          ButtonState::HoverPressed, ButtonState::Disabled, ButtonState::Focus})
        button.set_font_color(s, engine::colors::WHITE);
    button.set_font(engine::Font::Bold);
    button.set_font_size(look.text_size);
    button.set_outline_size(OUTLINE);
    button.set_outline_color(c.darkened(0.45f));
}

}  // namespace

engine::Button* make_title_button(engine::Control& parent, const TitleButtonLook& look) {
    auto* button = parent.make_child<engine::Button>(look.text);
    button->set_custom_minimum_size(look.min_size);
    button->set_focus_mode(engine::FocusMode::All);
    button->set_toggle_mode(look.chip);
    style(*button, look);
    // The badge: square, as tall as the button allows up to 60 px, centred on the left.
    const float side = std::min(look.min_size.y - ICON_INSET, ICON_MAX);
    // A minimum height of 64 gives a badge of 44 px, and from 80 upwards it stays at 60. The
    // height must exceed 20 for the side to be positive.
    auto* icon = button->make_child<Icon>(look.icon, look.color.darkened(0.30f));
    icon->set_custom_minimum_size({side, side});
    // All four offsets count from the middle of the left edge, so the badge stays centred when the
    // button grows taller than its minimum.
    icon->set_anchors(0.0f, 0.5f, 0.0f, 0.5f);
    icon->set_offsets(ICON_LEFT, -side / 2.0f, ICON_LEFT + side, side / 2.0f);
    // The pointer brings the focus along, and the focus a soft step.
    engine::Ref<engine::Button> self = button;
    // The handler runs later, so it holds a Ref and tests it before use.
    button->mouse_entered.connect(button, [self] {
        if (self) self->grab_focus();
    });
    button->focus_entered.connect(button, [] {
        // Without a running Game the focus still moves, only silently.
        if (Game* game = Game::get()) game->play_sfx("step", std::nullopt, STEP_PITCH, STEP_DB);
    });
    return button;
}

}  // namespace grivvy
