/*
 * Builds the pause window's widgets as children of a control the caller passes in and returns
 * pointers to them, leaving signals and values to the caller. Buttons, toggles and language chips
 * all pass through dress, which gives them the same faces, focus ring and font settings at
 * different text sizes and radii. The language chip then changes copies of those styles, so its
 * steps depend on dress having run first. Rows and chips also carry an Icon as their badge.
 */
#include "game/pause_menu/menu_rows.h"

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "engine/ui/style_box.h"
#include "game/pause_menu/icon.h"
#include "game/ui/hud_widget.h"

namespace grivvy::menu_rows {

namespace {

using engine::ButtonState;
using engine::Color;

const Color FACE = Color::hex("#3f3163"), FACE_HOVER = Color::hex("#54437f");
const Color FACE_DOWN = Color::hex("#2f2449");
const Color FOCUS = Color::hex("#ffe14d");
const Color CHIP_PRESSED = Color::hex("#7b3fb0"), CHIP_RIM = Color::hex("#fff3c4");
constexpr float RADIUS = 14.0f, CHIP_RADIUS = 10.0f;
constexpr float FOCUS_WIDTH = 4.0f, FOCUS_OUTSIDE = 3.0f, CHIP_RIM_WIDTH = 4.0f;
// The flag sits at fixed pixels inside the chip: 5 + 44 + 5 adds up to CHIP_H, 54, so changing one
// of them puts it off centre.
constexpr float FLAG = 44.0f, FLAG_X = 10.0f, FLAG_Y = 5.0f, CHIP_TEXT_GAP = 6.0f;
constexpr int OUTLINE = 6;

engine::StyleBoxFlat face(Color fill, float radius) {
    engine::StyleBoxFlat b = engine::StyleBoxFlat::filled(fill, radius);
    // The 18 px at the left and right and 4 px above and below belong to the text, and the chip
    // later replaces the side values.
    b.content_margin = {18.0f, 4.0f, 18.0f, 4.0f};
    return b;
}

engine::StyleBoxFlat focus_ring(float radius) {
    engine::StyleBoxFlat b = face(engine::colors::TRANSPARENT, radius);
    // Without a centre only the border is painted, so the face of the button's current state stays
    // visible inside the ring.
    b.draw_center = false;
    b.set_border_width_all(FOCUS_WIDTH);
    b.border_color = FOCUS;
    // Grows the ring 3 px past the button, so most of its 4 px border lies outside the face
    // instead of covering it.
    b.set_expand_margin_all(FOCUS_OUTSIDE);
    return b;
}

// Sets a font colour for HoverPressed but no face, so a button that needs a special look there has
// to add one itself, as language_chip does.
void dress(engine::Button& b, int text_size, float radius) {
    b.set_style(ButtonState::Normal, face(FACE, radius));
    b.set_style(ButtonState::Hover, face(FACE_HOVER, radius));
    b.set_style(ButtonState::Pressed, face(FACE_DOWN, radius));
    b.set_style(ButtonState::Focus, focus_ring(radius));
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed,
                          ButtonState::HoverPressed, ButtonState::Focus})
        b.set_font_color(s, engine::colors::WHITE);
    b.set_font(engine::Font::Bold);
    b.set_font_size(text_size);
    b.set_outline_size(OUTLINE);
    b.set_outline_color(FACE_DOWN.darkened(0.5f));
    b.set_focus_mode(engine::FocusMode::All);
    b.set_v_size_flags(engine::size_flags::SHRINK_CENTER);
}

}  // namespace

engine::HBoxContainer* row(engine::Control& column, std::string_view icon, Color tint) {
    auto* r = column.make_child<engine::HBoxContainer>("Row");
    r->set_separation(ROW_GAP);
    auto* badge = r->make_child<Icon>(std::string(icon), tint);
    // Replaces the Icon's own 60 px minimum, and the centred size flag keeps a taller row from
    // stretching the badge.
    badge->set_custom_minimum_size({BADGE, BADGE});
    badge->set_v_size_flags(engine::size_flags::SHRINK_CENTER);
    return r;
}

engine::Button* button(engine::Control& parent, std::string text) {
    auto* b = parent.make_child<engine::Button>(std::move(text));
    b->set_custom_minimum_size({BUTTON_W, BUTTON_H});
    dress(*b, BUTTON_TEXT, RADIUS);
    return b;
}

engine::CheckButton* toggle(engine::Control& parent, std::string text) {
    auto* b = parent.make_child<engine::CheckButton>(std::move(text));
    b->set_custom_minimum_size({BUTTON_W, BUTTON_H});
    dress(*b, BUTTON_TEXT, RADIUS);
    b->set_text_alignment(engine::HAlign::Left);
    return b;
}

// The label is made before the slider, and that order places it on the left when the parent is a
// row container. Text and value are left for the caller to set through the returned pair.
Slider slider(engine::Control& row) {
    engine::Label* label = HudHost::_label(row, LABEL_TEXT, engine::colors::WHITE);
    label->set_custom_minimum_size({LABEL_W, 0.0f});
    label->set_v_size_flags(engine::size_flags::SHRINK_CENTER);
    auto* s = row.make_child<engine::HSlider>();
    s->set_custom_minimum_size({SLIDER_W, BUTTON_H});
    s->set_min(0.0);
    s->set_max(1.0);
    s->set_step(SLIDER_STEP);
    s->set_track_height(10.0f);
    s->set_grabber_radius(13.0f);
    return {label, s};
}

engine::Button* language_chip(engine::Control& parent, std::string text, std::string_view flag) {
    auto* chip = parent.make_child<engine::Button>(std::move(text));
    chip->set_custom_minimum_size({CHIP_W, CHIP_H});
    dress(*chip, CHIP_TEXT, CHIP_RADIUS);
    chip->set_toggle_mode(true);
    chip->set_text_alignment(engine::HAlign::Right);
    // The text keeps clear of the flag: the chip grows when a name needs more room.
    for (ButtonState st :
         {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Focus}) {
        // Works on a copy and sets it back, so each state keeps its own colours. The left margin
        // becomes 10 + 44 + 6 = 60 px and the right one 12 px.
        engine::StyleBoxFlat b = *chip->style(st);
        b.content_margin.left = FLAG_X + FLAG + CHIP_TEXT_GAP;
        b.content_margin.right = CHIP_TEXT_GAP * 2.0f;
        chip->set_style(st, b);
    }
    // Copied from Normal after the margins were changed, so the text does not shift when the chip
    // is selected.
    engine::StyleBoxFlat pressed = *chip->style(ButtonState::Normal);
    pressed.bg_color = CHIP_PRESSED;
    pressed.set_border_width_all(CHIP_RIM_WIDTH);
    pressed.border_color = CHIP_RIM;
    chip->set_style(ButtonState::Pressed, pressed);
    // A selected chip under the mouse keeps the selected look instead of falling back to another
    // state's face.
    chip->set_style(ButtonState::HoverPressed, pressed);
    auto* badge = chip->make_child<Icon>(std::string(flag));
    badge->set_custom_minimum_size({FLAG, FLAG});
    // Spans 10 to 54 px across and 5 to 49 px down. The Icon ignores the mouse, so a click on the
    // flag still presses the chip.
    badge->set_offsets(FLAG_X, FLAG_Y, FLAG_X + FLAG, FLAG_Y + FLAG);
    return chip;
}

}  // namespace grivvy::menu_rows
