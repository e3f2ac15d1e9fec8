#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/text_types.h"
#include "engine/ui/control.h"
#include "engine/ui/style_box.h"

namespace engine {

/// A multi-line text field: UTF-8 text typed through Text events, a caret moved with the arrow
/// keys, Home and End, Backspace and Delete, Return for a new line, optional word wrap at its
/// width, a placeholder while empty, and a scroll that keeps the caret in view. While focused
/// it keeps the printable keys (so typing does not reach the game), but lets Tab, Escape and
/// Up/Down past the first/last line go on to focus moves. Takes the focus by mouse and keyboard.
class TextEdit : public Control {
  public:
    explicit TextEdit(std::string name = "TextEdit");

    /// UTF-8.
    std::string text() const;
    /// Replaces the text (invalid UTF-8 becomes U+FFFD); the caret stays where it was, within
    /// the new text. Emits nothing.
    void set_text(std::string_view text);
    /// Code points in the text.
    size_t length() const { return text_.size(); }
    /// The caret as a code-point index, 0..length().
    size_t caret() const { return caret_; }
    void set_caret(size_t index);
    /// Inserts at the caret as typing does (emits `text_changed`).
    void insert_text_at_caret(std::string_view text);
    /// Lines split at "\n".
    int line_count() const;
    /// Lines as shown (wrapped).
    int visual_line_count() const;

    const std::string& placeholder() const { return placeholder_; }
    void set_placeholder(std::string text);
    bool wrap() const { return wrap_; }
    void set_wrap(bool on);
    Font font() const { return font_; }
    void set_font(Font font);
    int font_size() const { return font_size_; }
    void set_font_size(int px);
    void set_font_color(Color c);
    void set_placeholder_color(Color c);
    void set_caret_color(Color c);
    const StyleBoxFlat& style() const { return style_; }
    void set_style(const StyleBoxFlat& box);
    /// Drawn over the box while focused; none draws nothing.
    void set_focus_style(std::optional<StyleBoxFlat> box);

    /// The text changed by typing or `insert_text_at_caret`.
    Signal<> text_changed;

  protected:
    void draw(Canvas& canvas) override;
    glm::vec2 compute_minimum_size() const override;
    void gui_input(const InputEvent& event) override;
    void size_changed() override;

  private:
    struct Line {
        size_t start = 0, end = 0;  // code points [start, end), without the "\n"
        bool paragraph_end = false;
    };
    const std::vector<Line>& lines() const;
    int line_of(size_t index) const;
    float x_in_line(const Line& line, size_t index) const;
    size_t index_at(const Line& line, float x) const;
    void edited();
    void moved();
    Rect2 content() const;

    std::u32string text_;
    size_t caret_ = 0;
    std::string placeholder_;
    bool wrap_ = false;
    Font font_ = Font::Regular;
    int font_size_ = 16;
    Color font_color_ = colors::WHITE;
    Color placeholder_color_ = {1.0f, 1.0f, 1.0f, 0.45f};
    Color caret_color_ = colors::WHITE;
    StyleBoxFlat style_;
    std::optional<StyleBoxFlat> focus_style_;
    int scroll_ = 0;
    float wanted_x_ = -1.0f;
    mutable std::vector<Line> lines_;
    mutable bool lines_dirty_ = true;
    mutable float lines_width_ = -1.0f;
};

}  // namespace engine
