#pragma once
#include "engine/ui/control.h"

namespace grivvy {

/// A ring that fills clockwise from the top while a button is held to confirm something. Only
/// a display: its holder measures the hold and writes `progress` (hold time / duration) every
/// frame. Lets the mouse through.
class HoldRing : public engine::Control {
  public:
    explicit HoldRing(std::string name = "HoldRing");

    /// How far the hold has come, 0 to 1.
    float progress() const { return progress_; }
    /// Clamped to 0..1; the ring is drawn again.
    void set_progress(float value);

  protected:
    void draw(engine::Canvas& canvas) override;

  private:
    float progress_ = 0.0f;
};

}  // namespace grivvy
