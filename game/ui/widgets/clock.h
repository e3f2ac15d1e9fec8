#pragma once
#include "engine/core/node.h"
#include "engine/ui/control.h"
#include "game/ui/hud_widget.h"

namespace engine {
class Label;
}

namespace grivvy {

class DayNight;

/// The yard's clock at the top of the screen: the day-night system's `clock_text()` ("Day 9:00
/// am", "  ~ rain" while it rains), warm white by day and pale blue by night. It looks at the
/// clock twice a second and hides while there is no day-night system.
class Clock : public engine::Control, public HudWidget {
  public:
    /// Seconds between two looks at the clock.
    static constexpr double UPDATE_EVERY = 0.5;
    static constexpr float WIDTH = 150.0f, HEIGHT = 22.0f;  ///< px
    /// Its left edge this far left of the screen's centre, its top this far down (px).
    static constexpr float LEFT_OF_CENTRE = 300.0f, TOP = 6.0f;
    static constexpr int FONT_SIZE = 17;

    Clock();
    void setup(HudHost& hud) override;

    engine::Ref<engine::Label> label;
    /// The day-night system last found.
    engine::Ref<DayNight> day_night;

  protected:
    void process(double dt) override;

  private:
    void update();

    /// Seconds to the next look; the first look comes in the first frame.
    double countdown_ = 0.0;
    bool set_up_ = false;
};

}  // namespace grivvy
