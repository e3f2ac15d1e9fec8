#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/ui/control.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture.h"

namespace engine {

/// A style box over the whole rectangle. Stops the mouse.
class Panel : public Control {
  public:
    explicit Panel(std::string name = "Panel");
    const std::optional<StyleBoxFlat>& style() const { return style_; }
    void set_style(std::optional<StyleBoxFlat> style);

  protected:
    void draw(Canvas& canvas) override;

  private:
    std::optional<StyleBoxFlat> style_;
};

/// A rectangle of one colour (dim layers, flat boxes). Stops the mouse.
class ColorRect : public Control {
  public:
    explicit ColorRect(Color color = colors::WHITE, std::string name = "ColorRect");
    Color color() const { return color_; }
    void set_color(Color c);

  protected:
    void draw(Canvas& canvas) override;

  private:
    Color color_;
};

/// A texture shown in the rectangle. Lets the mouse pass.
class TextureRect : public Control {
  public:
    enum class Stretch {
        Scale,               ///< fills the rectangle
        KeepAspectCentered,  ///< as large as fits, centred
        KeepAspectCovered,   ///< covers the rectangle, centred, the rest cut off
    };

    explicit TextureRect(std::string name = "TextureRect");
    const std::shared_ptr<const CanvasTexture>& texture() const { return texture_; }
    void set_texture(std::shared_ptr<const CanvasTexture> texture);
    Stretch stretch() const { return stretch_; }
    void set_stretch(Stretch s);
    /// Whether the texture's size is the minimum size (false: only the custom minimum).
    bool keeps_texture_size() const { return keep_size_; }
    void set_keeps_texture_size(bool on);

  protected:
    void draw(Canvas& canvas) override;
    glm::vec2 compute_minimum_size() const override;

  private:
    std::shared_ptr<const CanvasTexture> texture_;
    Stretch stretch_ = Stretch::Scale;
    bool keep_size_ = false;
};

}  // namespace engine
