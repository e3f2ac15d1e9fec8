#pragma once
#include <string>

#include "engine/core/color.h"
#include "engine/scene/geometry_instance3d.h"

namespace engine {

/// Text shown in the 3D world, in the default font: one line per "\n", centred on the node's
/// origin in its xy plane (read from +z), `pixel_size` metres per font pixel. Unshaded and
/// transparent; the outline is drawn under the text, and the modulate alpha fades both.
/// The text helper shapes `text`; `version()` moves on when what it shapes changes.
class Label3D : public GeometryInstance3D {
  public:
    explicit Label3D(std::string name = "Label3D");

    const std::string& text() const { return text_; }
    void set_text(std::string text);
    int font_size() const { return font_size_; }
    /// Clamped to 1..1024.
    void set_font_size(int size);
    /// Outline width in font pixels (0: none), clamped to 0..512.
    int outline_size() const { return outline_size_; }
    void set_outline_size(int size);
    /// Metres per font pixel.
    float pixel_size() const { return pixel_size_; }
    void set_pixel_size(float s);
    /// Text colour (alpha fades the whole label).
    Color modulate() const { return modulate_; }
    void set_modulate(Color c) { modulate_ = c; }
    Color outline_modulate() const { return outline_modulate_; }
    void set_outline_modulate(Color c) { outline_modulate_ = c; }
    /// Always turned to face the camera.
    bool billboard() const { return billboard_; }
    void set_billboard(bool on) { billboard_ = on; }
    /// Drawn over everything.
    bool no_depth_test() const { return no_depth_test_; }
    void set_no_depth_test(bool on) { no_depth_test_ = on; }

    uint64_t version() const { return version_; }
    /// Estimated from the text's length, for culling (the real size needs shaping).
    AABB local_aabb() const override;

  private:
    std::string text_;
    int font_size_ = 32;
    int outline_size_ = 12;
    float pixel_size_ = 0.005f;
    Color modulate_ = colors::WHITE;
    Color outline_modulate_ = colors::BLACK;
    bool billboard_ = false;
    bool no_depth_test_ = false;
    uint64_t version_ = 1;
};

}  // namespace engine
