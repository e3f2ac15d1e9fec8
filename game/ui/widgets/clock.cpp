/*
 * Shows the day-night system's clock text in a colour for day or night. process() does nothing
 * until setup() has made the label, then counts down and calls update() at a fixed interval.
 * update() finds the system through its scene tree group and keeps the reference for later looks.
 */
#include "game/ui/widgets/clock.h"

#include "engine/core/scene_tree.h"
#include "engine/ui/label.h"
#include "game/core/plugin.h"
#include "game/systems/day_night.h"

namespace grivvy {

namespace {

const engine::Color DAY_TEXT = engine::Color::hex("#fff4c2");
const engine::Color NIGHT_TEXT = engine::Color::hex("#b9c8ff");

}  // namespace

Clock::Clock() : engine::Control("Clock") {
    set_mouse_filter(engine::MouseFilter::Ignore);
    hide();  // until a day-night system is found
}

void Clock::setup(HudHost& hud) {
    HudHost::_pin(*this, 0.5f, 0.0f, -LEFT_OF_CENTRE, TOP, WIDTH, HEIGHT);
    engine::Label* l = hud._label(*this, FONT_SIZE, DAY_TEXT);
    l->set_anchors_preset(engine::LayoutPreset::FullRect);
    l->set_horizontal_alignment(engine::HAlign::Center);
    l->set_vertical_alignment(engine::VAlign::Center);
    label = l;
    set_up_ = true;
}

void Clock::process(double dt) {
    if (!set_up_) return;
    countdown_ -= dt;
    if (countdown_ > 0.0) return;
    // Set afresh rather than added to, so a long frame leads to one look, not several in a row.
    countdown_ = UPDATE_EVERY;
    update();
}

void Clock::update() {
    // Look for the system while none is known (or the one known is gone).
    if (!day_night && tree())
        day_night = dynamic_cast<DayNight*>(tree()->first_node_in_group("day_night"));
    const DayNight* dn = day_night.get();
    if (!dn) {
        // The countdown goes on while hidden, so a system that appears later is picked up at the
        // next look.
        hide();
        return;
    }
    label->set_text(dn->clock_text());
    label->set_font_color(dn->is_day() ? DAY_TEXT : NIGHT_TEXT);
    show();
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Clock);
