#pragma once
#include <string>

#include "engine/scene/label3d.h"

namespace grivvy {

/// The speech bubble of a yard actor: camera-facing text drawn over everything, hidden until
/// the actor speaks, hiding again when its time is up unless another line replaced it.
class SpeechBubble : public engine::Label3D {
  public:
    /// Font size, outline (font pixels) and metres per font pixel of the people's bubbles.
    static constexpr int FONT_SIZE = 44, OUTLINE = 10;
    static constexpr float PIXEL_SIZE = 0.006f;

    explicit SpeechBubble(std::string name = "Bubble");

    /// Shows `text` (already translated) for `seconds`.
    void say(const std::string& text, float seconds);
    /// Time left before it hides (s).
    float time_left() const { return left_; }

  protected:
    void physics_process(double dt) override;

  private:
    float left_ = 0.0f;
};

}  // namespace grivvy
