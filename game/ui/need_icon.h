#pragma once
#include <string>

#include "engine/ui/control.h"

namespace grivvy {

/// A small round badge drawn in code that shows a pet's most urgent need: a glyph for the need
/// ("bone", "drop", "ball", "zzz", a pink dot for any other kind), a ring and a pulse that grow
/// with the urgency, and a yellow glow while a station that serves the need is near. Whoever
/// holds it feeds it with `set_state`; it knows nothing of pets. Lets the mouse through.
class NeedIcon : public engine::Control {
  public:
    explicit NeedIcon(std::string name = "NeedIcon");

    /// The glyph; empty while hidden.
    std::string kind;
    /// 0..1, how urgent the need is.
    float urgency = 0.0f;
    /// A station that serves the need is near: the icon glows.
    bool near = false;

    /// Stores the three (urgency clamped to 0..1); visible exactly when `new_kind` is not empty.
    void set_state(const std::string& new_kind, float new_urgency, bool new_near);
    /// The animation clock (s); it runs only while the icon is visible.
    float clock() const { return clock_; }
    /// The badge's size factor at clock `t` (s) and urgency `u`: an urgent need beats faster
    /// and deeper.
    static float pulse(float t, float u);

  protected:
    void process(double dt) override;
    void draw(engine::Canvas& canvas) override;

  private:
    void draw_glyph(engine::Canvas& canvas, glm::vec2 c, float r) const;

    float clock_ = 0.0f;
};

}  // namespace grivvy
