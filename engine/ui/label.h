#pragma once
#include <string>

#include "engine/text/text_types.h"
#include "engine/ui/control.h"

namespace engine {

enum class VAlign { Top, Center, Bottom };

/// A text in one font and size with an optional outline and shadow, aligned in its rectangle,
/// optionally word-wrapped at its width (then its minimum height follows the width it gets).
/// Lets the mouse through.
class Label : public Control {
  public:
    explicit Label(std::string text = "", std::string name = "Label");

    const std::string& text() const { return text_; }
    void set_text(std::string text);
    /// Font::Bold is the screen font.
    Font font() const { return font_; }
    void set_font(Font font);
    int font_size() const { return font_size_; }
    void set_font_size(int px);
    Color font_color() const { return font_color_; }
    void set_font_color(Color c);
    /// Outline thickness (px); 0 draws none.
    int outline_size() const { return outline_size_; }
    void set_outline_size(int px);
    Color outline_color() const { return outline_color_; }
    void set_outline_color(Color c);
    /// A shadow shows while its colour is not fully transparent; it has the outline's shape.
    Color shadow_color() const { return shadow_color_; }
    void set_shadow_color(Color c);
    glm::vec2 shadow_offset() const { return shadow_offset_; }
    void set_shadow_offset(glm::vec2 px);
    HAlign horizontal_alignment() const { return h_align_; }
    void set_horizontal_alignment(HAlign a);
    VAlign vertical_alignment() const { return v_align_; }
    void set_vertical_alignment(VAlign a);
    /// Breaks lines to fit the width.
    bool autowrap() const { return autowrap_; }
    void set_autowrap(bool on);
    /// Lines the text takes at the current width.
    int line_count() const;

  protected:
    void draw(Canvas& canvas) override;
    glm::vec2 compute_minimum_size() const override;
    void size_changed() override;

  private:
    void changed();

    std::string text_;
    Font font_ = Font::Regular;
    int font_size_ = 16;
    Color font_color_ = colors::WHITE;
    int outline_size_ = 0;
    Color outline_color_ = colors::BLACK;
    Color shadow_color_ = colors::TRANSPARENT;
    glm::vec2 shadow_offset_{1.0f, 1.0f};
    HAlign h_align_ = HAlign::Left;
    VAlign v_align_ = VAlign::Top;
    bool autowrap_ = false;
};

}  // namespace engine
