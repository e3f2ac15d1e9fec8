#pragma once
#include "engine/ui/control.h"

namespace grivvy {

/// The title's animated backdrop, drawn anew every frame over the whole screen: a sky, the
/// sun, drifting clouds, two hills with a fence between them, the lawn with flowers, three
/// hopping pups and a bouncing ball. Lets the mouse through.
class TitleBackdrop : public engine::Control {
  public:
    TitleBackdrop();

    /// Seconds since it was made (drives every motion).
    double time() const { return t_; }
    void set_time(double seconds);

  protected:
    void process(double dt) override;
    void draw(engine::Canvas& canvas) override;

  private:
    double t_ = 0.0;
};

}  // namespace grivvy
