#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/text/text_types.h"
#include "engine/ui/control.h"
#include "engine/ui/style_box.h"

namespace engine {

class Button;

/// The looks of a button; `Focus` is drawn over the others while the button has the focus.
enum class ButtonState { Normal, Hover, Pressed, HoverPressed, Disabled, Focus };

/// When a button acts: as the press goes down, or as it is let go over the button.
enum class ActionMode { Press, Release };

/// Toggle buttons of which only one is pressed at a time. Share it by `std::shared_ptr`.
class ButtonGroup {
  public:
    /// Whether pressing the pressed button lets it go (false: it stays pressed).
    bool allow_unpress = false;
    /// The pressed member, or null.
    Button* pressed_button() const;
    /// The live members, in joining order.
    std::vector<Button*> buttons() const;
    /// A member was pressed by the player.
    Signal<Button*> pressed;

  private:
    friend class Button;
    std::vector<Ref<Button>> members_;
};

/// A clickable box with a text: a flat style box per state, the text in a font colour per
/// state with an optional outline. It acts on the left mouse button and on ui_accept while
/// focused; in toggle mode each action flips `is_pressed()` (exclusive within a group).
/// Takes the focus by mouse and keyboard by default.
class Button : public Control {
  public:
    explicit Button(std::string text = "", std::string name = "Button");
    ~Button() override;

    const std::string& text() const { return text_; }
    void set_text(std::string text);
    Font font() const { return font_; }
    void set_font(Font font);
    int font_size() const { return font_size_; }
    void set_font_size(int px);
    /// Text colour of a state; states without their own use Normal's (Focus: while focused
    /// in the normal state).
    Color font_color(ButtonState state) const;
    void set_font_color(ButtonState state, Color color);
    int outline_size() const { return outline_size_; }
    void set_outline_size(int px);
    Color outline_color() const { return outline_color_; }
    void set_outline_color(Color c);
    HAlign text_alignment() const { return text_align_; }
    void set_text_alignment(HAlign a);

    /// The box of a state. Missing ones fall back: HoverPressed to Pressed, then every state to
    /// Normal; a missing Focus box draws nothing.
    const StyleBoxFlat* style(ButtonState state) const;
    void set_style(ButtonState state, const StyleBoxFlat& box);
    void clear_style(ButtonState state);
    /// Every state's box at once (Focus included).
    void set_all_styles(const StyleBoxFlat& box);

    bool toggle_mode() const { return toggle_mode_; }
    void set_toggle_mode(bool on);
    bool is_pressed() const { return pressed_; }
    /// Toggle mode only: sets the state; a change emits `toggled` (and pressing lets the other
    /// members of the group go).
    void set_pressed(bool on);
    /// Toggle mode only: sets the state without signals and without touching the group.
    void set_pressed_no_signal(bool on);
    bool disabled() const { return disabled_; }
    void set_disabled(bool on);
    ActionMode action_mode() const { return action_mode_; }
    void set_action_mode(ActionMode mode) { action_mode_ = mode; }
    /// Joining a group turns toggle mode on; null leaves the group.
    void set_button_group(std::shared_ptr<ButtonGroup> group);
    const std::shared_ptr<ButtonGroup>& button_group() const { return group_; }
    bool is_hovered() const { return hovering_; }
    /// The look it has now (never Focus).
    ButtonState draw_state() const;

    /// The button acted (clicked, or accepted while focused).
    Signal<> pressed;
    /// Toggle mode: the pressed state changed (by the player or `set_pressed`).
    Signal<bool> toggled;
    Signal<> button_down;
    Signal<> button_up;

  protected:
    void draw(Canvas& canvas) override;
    glm::vec2 compute_minimum_size() const override;
    void gui_input(const InputEvent& event) override;
    void hover_changed(bool hovered) override;
    void focus_changed(bool focused) override;
    /// What sits inside the box's content margins (the text); override with the next one.
    virtual glm::vec2 content_minimum_size() const;
    virtual void draw_content(Canvas& canvas, const Rect2& content);
    /// The text colour for the state drawn now.
    Color current_font_color() const;
    void draw_text(Canvas& canvas, const Rect2& area, HAlign align);

  private:
    void on_action(bool down, bool by_mouse);
    void unpress_group();

    std::string text_;
    Font font_ = Font::Regular;
    int font_size_ = 16;
    std::optional<Color> font_colors_[6];
    int outline_size_ = 0;
    Color outline_color_ = colors::BLACK;
    HAlign text_align_ = HAlign::Center;
    std::optional<StyleBoxFlat> styles_[6];
    bool toggle_mode_ = false;
    bool pressed_ = false;
    bool disabled_ = false;
    ActionMode action_mode_ = ActionMode::Release;
    std::shared_ptr<ButtonGroup> group_;
    bool hovering_ = false;
    bool press_attempt_ = false;
    bool pressing_inside_ = false;
    bool press_by_mouse_ = false;
    bool held_ = false;
};

/// A toggle with a switch drawn at the right end of its box and its text to the left.
class CheckButton : public Button {
  public:
    explicit CheckButton(std::string text = "", std::string name = "CheckButton");
    void set_switch_colors(Color on, Color off, Color knob);

  protected:
    glm::vec2 content_minimum_size() const override;
    void draw_content(Canvas& canvas, const Rect2& content) override;

  private:
    glm::vec2 switch_size() const;
    Color on_ = {0.3f, 0.75f, 0.42f, 1.0f};
    Color off_ = {0.42f, 0.42f, 0.48f, 1.0f};
    Color knob_ = colors::WHITE;
};

/// The look of buttons until set.
StyleBoxFlat default_button_style(ButtonState state);

}  // namespace engine
