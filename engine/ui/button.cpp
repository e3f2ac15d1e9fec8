/*
 * Implements a push button with optional toggling and exclusive groups, and a switch-style variant
 * of it. gui_input turns mouse and "ui_accept" events into on_action calls, which track the press,
 * change the toggle state and emit the signals. draw_state reduces the flags to one ButtonState,
 * which selects the style box and the font color. Signal handlers may destroy the button, so
 * on_action and set_pressed hold a Ref to it and test that before going on. Text is measured and
 * laid out by the shared FontLibrary, and CheckButton brings its own content size and drawing.
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_server.h"

namespace engine {
namespace {

int index_of(ButtonState s) { return static_cast<int>(s); }

constexpr int LEFT_BUTTON = 1;

}  // namespace

StyleBoxFlat default_button_style(ButtonState state) {
    StyleBoxFlat box = StyleBoxFlat::filled({0.22f, 0.22f, 0.27f, 1.0f}, 4.0f);
    // The margins are the same in every state, so the text does not shift when the state changes.
    box.content_margin = {10.0f, 5.0f, 10.0f, 5.0f};
    switch (state) {
        case ButtonState::Hover:
            box.bg_color = {0.3f, 0.3f, 0.37f, 1.0f};
            break;
        case ButtonState::Pressed:
        case ButtonState::HoverPressed:
            box.bg_color = {0.14f, 0.14f, 0.18f, 1.0f};
            break;
        case ButtonState::Disabled:
            box.bg_color = {0.22f, 0.22f, 0.27f, 0.5f};
            break;
        case ButtonState::Focus:
            // No center, because Button::draw paints this box over the finished content and a fill
            // would cover the text.
            box.draw_center = false;
            box.set_border_width_all(2.0f);
            box.border_color = {1.0f, 1.0f, 1.0f, 0.75f};
            box.set_expand_margin_all(2.0f);
            break;
        default:
            break;
    }
    return box;
}

// ---- ButtonGroup ----

Button* ButtonGroup::pressed_button() const {
    // Returns the first pressed member in the order of joining. Refs that have gone empty are
    // skipped.
    for (const Ref<Button>& b : members_)
        if (b && b->is_pressed()) return b.get();
    return nullptr;
}

// Gives the caller its own list, so a loop over it does not iterate members_ itself.
std::vector<Button*> ButtonGroup::buttons() const {
    std::vector<Button*> out;
    for (const Ref<Button>& b : members_)
        if (b) out.push_back(b.get());
    return out;
}

// ---- Button ----

Button::Button(std::string text, std::string name)
    : Control(std::move(name)), text_(std::move(text)) {
    set_focus_mode(FocusMode::All);
    // HoverPressed is left unset on purpose of the fallback in style(): it then follows whatever
    // box Pressed has, including one set later.
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed,
                          ButtonState::Disabled, ButtonState::Focus})
        styles_[index_of(s)] = default_button_style(s);
    font_colors_[index_of(ButtonState::Normal)] = colors::WHITE;
    font_colors_[index_of(ButtonState::Disabled)] = Color{1.0f, 1.0f, 1.0f, 0.45f};
}

// Leaving the group takes this button's entry out of members_.
Button::~Button() { set_button_group(nullptr); }

void Button::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    update_minimum_size();
    queue_redraw();
}

void Button::set_font(Font font) {
    font_ = font;
    update_minimum_size();
    queue_redraw();
}

void Button::set_font_size(int px) {
    // The same range that FontLibrary clamps to, so the stored size is the size that gets drawn.
    font_size_ = std::clamp(px, FontLibrary::MIN_SIZE, FontLibrary::MAX_SIZE);
    update_minimum_size();
    queue_redraw();
}

// Falls back from the state's own color to Pressed (for HoverPressed only), then to Normal, then
// to white.
Color Button::font_color(ButtonState state) const {
    const auto& c = font_colors_[index_of(state)];
    if (c) return *c;
    if (state == ButtonState::HoverPressed && font_colors_[index_of(ButtonState::Pressed)])
        return *font_colors_[index_of(ButtonState::Pressed)];
    return font_colors_[index_of(ButtonState::Normal)].value_or(colors::WHITE);
}

void Button::set_font_color(ButtonState state, Color color) {
    font_colors_[index_of(state)] = color;
    queue_redraw();
}

void Button::set_outline_size(int px) {
    // Only a redraw is needed: content_minimum_size does not count the outline.
    outline_size_ = std::clamp(px, 0, FontLibrary::MAX_OUTLINE);
    queue_redraw();
}

void Button::set_outline_color(Color c) {
    outline_color_ = c;
    queue_redraw();
}

void Button::set_text_alignment(HAlign a) {
    text_align_ = a;
    queue_redraw();
}

const StyleBoxFlat* Button::style(ButtonState state) const {
    const auto& own = styles_[index_of(state)];
    if (own) return &*own;
    // Focus has no fallback, since its box is drawn in addition to the state's box. Borrowing
    // Normal would paint a second background over the text.
    if (state == ButtonState::Focus) return nullptr;
    if (state == ButtonState::HoverPressed && styles_[index_of(ButtonState::Pressed)])
        return &*styles_[index_of(ButtonState::Pressed)];
    const auto& normal = styles_[index_of(ButtonState::Normal)];
    return normal ? &*normal : nullptr;
}

void Button::set_style(ButtonState state, const StyleBoxFlat& box) {
    styles_[index_of(state)] = box;
    update_minimum_size();
    queue_redraw();
}

void Button::clear_style(ButtonState state) {
    styles_[index_of(state)].reset();
    update_minimum_size();
    queue_redraw();
}

void Button::set_all_styles(const StyleBoxFlat& box) {
    for (auto& s : styles_) s = box;
    update_minimum_size();
    queue_redraw();
}

void Button::set_toggle_mode(bool on) {
    toggle_mode_ = on;
    // Turning toggling off releases the button without emitting toggled.
    if (!on) pressed_ = false;
    queue_redraw();
}

// Leaves the group alone too, so a caller that presses a grouped button this way has to release
// the others itself.
void Button::set_pressed_no_signal(bool on) {
    if (!toggle_mode_ || pressed_ == on) return;
    pressed_ = on;
    queue_redraw();
}

// Does nothing outside toggle mode or when the state already matches. With `on`, the other members
// are released first, so their toggled(false) comes before this button's toggled(true). `pressed`
// is not emitted.
void Button::set_pressed(bool on) {
    if (!toggle_mode_ || pressed_ == on) return;
    Ref<Button> self(this);
    pressed_ = on;
    queue_redraw();
    if (on) unpress_group();
    if (self) toggled.emit(pressed_);
}

void Button::set_disabled(bool on) {
    if (disabled_ == on) return;
    disabled_ = on;
    if (on) {
        press_attempt_ = false;
        pressing_inside_ = false;
    }
    queue_redraw();
}

void Button::set_button_group(std::shared_ptr<ButtonGroup> group) {
    if (group_) {
        // Empty refs are swept out along with this button. Joining the same group again therefore
        // moves the button to the end and does not list it twice.
        std::erase_if(group_->members_,
                      [&](const Ref<Button>& b) { return !b || b.get() == this; });
    }
    group_ = std::move(group);
    if (group_) {
        group_->members_.emplace_back(this);
        // Exclusive choice relies on pressed_ persisting, so joining a group turns toggling on.
        // Leaving the group does not turn it off.
        toggle_mode_ = true;
    }
}

void Button::unpress_group() {
    if (!group_) return;
    // Keeps one member pressed when the group forbids releasing it: a click on the pressed button
    // flips it to false in on_action, and this sets it back to true.
    if (toggle_mode_ && !group_->allow_unpress) pressed_ = true;
    for (Button* b : group_->buttons())
        if (b != this) b->set_pressed(false);
}

// During a press the look previews the result and hover is ignored. A button toggled on shows
// Normal while held inside, because releasing would turn it off, and Pressed again once the
// pointer is dragged out.
ButtonState Button::draw_state() const {
    if (disabled_) return ButtonState::Disabled;
    if (!press_attempt_ && hovering_)
        return pressed_ ? ButtonState::HoverPressed : ButtonState::Hover;
    bool pressing = pressed_;
    if (press_attempt_) {
        pressing = pressing_inside_;
        if (pressed_) pressing = !pressing;
    }
    return pressing ? ButtonState::Pressed : ButtonState::Normal;
}

// A press arms the button and a release disarms it. The action fires on whichever of the two
// action_mode_ names, and only while the pointer counts as inside. Toggle state and group are
// settled before any of this button's own toggled or pressed signals go out.
void Button::on_action(bool down, bool by_mouse) {
    Ref<Button> self(this);
    if (down) {
        held_ = true;
        press_attempt_ = true;
        pressing_inside_ = true;
        press_by_mouse_ = by_mouse;
        button_down.emit();
        if (!self) return;
    }
    if (press_attempt_ && pressing_inside_) {
        bool acts = (down && action_mode_ == ActionMode::Press) ||
                    (!down && action_mode_ == ActionMode::Release);
        if (acts) {
            if (action_mode_ == ActionMode::Press) {
                // Disarmed at once, so the release that follows does not act and draw_state shows
                // pressed_ directly. held_ stays set, which lets that release still emit
                // button_up.
                press_attempt_ = false;
                pressing_inside_ = false;
            }
            if (toggle_mode_) {
                pressed_ = !pressed_;
                unpress_group();
                if (group_) group_->pressed.emit(this);
                if (!self) return;
                toggled.emit(pressed_);
                if (!self) return;
            }
            pressed.emit();
            if (!self) return;
        }
    }
    if (!down) {
        bool was = held_;
        held_ = false;
        press_attempt_ = false;
        pressing_inside_ = false;
        // A release with no press before it emits nothing.
        if (was) button_up.emit();
    }
    if (self) queue_redraw();
}

void Button::gui_input(const InputEvent& event) {
    if (disabled_) return;
    if (event.type == InputType::MouseButton && event.button == LEFT_BUTTON) {
        // Has to come before on_action, which reads the flag: letting go outside emits button_up
        // but does not trigger the button.
        if (!event.pressed && !has_point(event.position)) pressing_inside_ = false;
        on_action(event.pressed, true);
        accept_event();
        return;
    }
    if (event.type == InputType::MouseMotion && press_attempt_) {
        bool inside = has_point(event.position);
        if (inside != pressing_inside_) {
            // Dragging out suspends the press and dragging back in resumes it, as press_attempt_
            // stays set.
            pressing_inside_ = inside;
            queue_redraw();
        }
        return;
    }
    UiServer* server = ui();
    // Key repeats are ignored, so holding the key gives a single press.
    if (!server || event.echo) return;
    if (server->is_action_pressed(event, "ui_accept")) {
        on_action(true, false);
        // Only a release that ends a press begun here is consumed.
        accept_event();
    } else if (server->is_action_released(event, "ui_accept") && held_) {
        on_action(false, false);
        accept_event();
    }
}

void Button::hover_changed(bool hovered) {
    hovering_ = hovered;
    queue_redraw();
}

void Button::focus_changed(bool focused) {
    // A keyboard press in progress ends with the focus; a mouse press keeps going.
    if (!focused && held_ && !press_by_mouse_) {
        // The press is dropped without emitting button_up or pressed. With held_ cleared,
        // gui_input ignores the key's later release.
        held_ = false;
        press_attempt_ = false;
        pressing_inside_ = false;
        queue_redraw();
    }
}

glm::vec2 Button::content_minimum_size() const {
    FontLibrary& lib = FontLibrary::shared();
    TextSize t = lib.measure(text_, font_, font_size_);
    float line = lib.metrics(font_, font_size_).line_height;
    // Rounded up so the text is never given less than its measured width: 41.3 px asks for 42.
    return {std::ceil(t.width), std::ceil(std::max(t.height, line))};
}

glm::vec2 Button::compute_minimum_size() const {
    glm::vec2 box(0.0f);
    for (int i = 0; i < 5; ++i)
        if (styles_[i]) box = glm::max(box, styles_[i]->minimum_size());
    return box + content_minimum_size();
}

Color Button::current_font_color() const {
    ButtonState s = draw_state();
    // The focus color applies only in the Normal state and only if one was set, so hover and press
    // colors win over it.
    if (s == ButtonState::Normal && has_focus() && font_colors_[index_of(ButtonState::Focus)])
        return *font_colors_[index_of(ButtonState::Focus)];
    return font_color(s);
}

void Button::draw_text(Canvas& canvas, const Rect2& area, HAlign align) {
    if (text_.empty()) return;
    TextStyle style;
    style.font = font_;
    style.font_size = font_size_;
    style.outline = outline_size_;
    // Used for alignment alone, since wrap stays off and lines break only at "\n". At 0, layout
    // aligns to the widest line instead.
    style.width = area.size.x;
    style.align = align;
    TextLayout layout = FontLibrary::shared().layout(text_, style);
    // Centers the block vertically on a whole pixel: 30 px of area and 19 px of text give
    // floor(5.5) = 5. Text taller than the area sticks out above and below.
    glm::vec2 at(area.position.x,
                 area.position.y + std::floor((area.size.y - layout.size.height) * 0.5f));
    // The outline pass goes first so that strokes do not cover the fill of neighbouring letters.
    if (outline_size_ > 0 && outline_color_.a > 0.0f)
        canvas.draw_text_layout(layout, at, outline_color_, true);
    canvas.draw_text_layout(layout, at, current_font_color(), false);
}

void Button::draw_content(Canvas& canvas, const Rect2& content) {
    draw_text(canvas, content, text_align_);
}

void Button::draw(Canvas& canvas) {
    Rect2 all(glm::vec2(0.0f), placed_size());
    const StyleBoxFlat* box = style(draw_state());
    if (box) box->draw(canvas, all);
    // Without a style box there are no margins, and the content gets the whole rectangle.
    draw_content(canvas, box ? box->content_rect(all) : all);
    if (has_focus())
        if (const StyleBoxFlat* focus = style(ButtonState::Focus)) focus->draw(canvas, all);
}

// ---- CheckButton ----

CheckButton::CheckButton(std::string text, std::string name)
    : Button(std::move(text), std::move(name)) {
    set_toggle_mode(true);
    set_text_alignment(HAlign::Left);
}

void CheckButton::set_switch_colors(Color on, Color off, Color knob) {
    on_ = on;
    off_ = off;
    knob_ = knob;
    queue_redraw();
}

glm::vec2 CheckButton::switch_size() const {
    // Scales with the font but never drops below 16 px. Size 16 gives round(14.4) = 14, raised to
    // 16, and a width of round(30.4) = 30. Size 30 gives 27 by 51.
    float h = std::max(16.0f, std::round(static_cast<float>(font_size()) * 0.9f));
    return {std::round(h * 1.9f), h};
}

glm::vec2 CheckButton::content_minimum_size() const {
    glm::vec2 text = Button::content_minimum_size();
    glm::vec2 sw = switch_size();
    // The 8 px gap counts only when there is text. draw_content uses the same 8, so the two must
    // change together.
    return {text.x + (text.x > 0.0f ? 8.0f : 0.0f) + sw.x, std::max(text.y, sw.y)};
}

void CheckButton::draw_content(Canvas& canvas, const Rect2& content) {
    glm::vec2 sw = switch_size();
    Rect2 track(content.end().x - sw.x,
                content.position.y + std::floor((content.size.y - sw.y) * 0.5f), sw.x, sw.y);
    // A content width of 120 with a 30 px switch puts the track at 90 and leaves 82 for text. The
    // clamp keeps the width from going negative in a narrow button.
    Rect2 text_area(content.position,
                    {std::max(content.size.x - sw.x - 8.0f, 0.0f), content.size.y});
    draw_text(canvas, text_area, text_alignment());
    // A corner radius of half the height makes the ends semicircles.
    StyleBoxFlat pill = StyleBoxFlat::filled(is_pressed() ? on_ : off_, sw.y * 0.5f);
    pill.draw(canvas, track);
    // Leaves a 2 px rim around the knob. At a height of 16 the radius is 6, and the center sits 8
    // px in from the left end when off or from the right end when on.
    float r = sw.y * 0.5f - 2.0f;
    float x = is_pressed() ? track.end().x - sw.y * 0.5f : track.position.x + sw.y * 0.5f;
    canvas.draw_circle({x, track.center().y}, r, knob_, true, 1.0f, true);
}

}  // namespace engine
