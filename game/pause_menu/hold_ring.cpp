#include "game/pause_menu/hold_ring.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/ui/canvas.h"

namespace grivvy {

namespace {

constexpr float MIN_SIZE = 60.0f;   // px
constexpr float INSET = 5.0f;       // px from the edge to the ring's middle
constexpr float RING_WIDTH = 8.0f;  // px
constexpr int RING_SEGMENTS = 40;
const engine::Color TRACK = engine::colors::WHITE.with_alpha(0.25f);
const engine::Color FILL = engine::Color::hex("#ff9f43");

}  // namespace

HoldRing::HoldRing(std::string name) : Control(std::move(name)) {
    set_custom_minimum_size({MIN_SIZE, MIN_SIZE});
    set_mouse_filter(engine::MouseFilter::Ignore);
}

void HoldRing::set_progress(float value) {
    // NaN from a zero-length hold would otherwise stick.
    progress_ = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    queue_redraw();
}

void HoldRing::draw(engine::Canvas& canvas) {
    glm::vec2 s = size();
    glm::vec2 c = s * 0.5f;
    float r = std::min(s.x, s.y) * 0.5f - INSET;
    if (!(r > 0.0f)) return;
    // Point counts: an open arc of n segments has n + 1 points, and so does a closed turn.
    canvas.draw_arc(c, r, 0.0f, engine::math::TAU, RING_SEGMENTS + 1, TRACK, RING_WIDTH, true);
    if (progress_ > 0.0f) {
        float start = -engine::math::PI / 2.0f;
        canvas.draw_arc(c, r, start, start + progress_ * engine::math::TAU, RING_SEGMENTS + 1, FILL,
                        RING_WIDTH, true);
    }
}

}  // namespace grivvy
