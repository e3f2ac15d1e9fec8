#include "game/bulletin_board/bone_pips.h"

#include <algorithm>

#include "engine/ui/canvas.h"
#include "engine/ui/geometry.h"

namespace grivvy {

using glm::vec2;

namespace {

constexpr float STEP = BonePips::PIP_W + BonePips::GAP;  // from one bone's centre to the next
constexpr float FIRST = BonePips::PIP_W * 0.5f;
// The bar: from the bone at its left to its own end.
constexpr float BAR_X = 14.0f, BAR_LEN = 132.0f, BAR_H = 12.0f;
// A bone: a shaft and four knuckles.
constexpr vec2 SHAFT_HALF{5.4f, 2.5f};
constexpr vec2 KNUCKLE{6.12f, 3.0f};
constexpr float KNUCKLE_R = 3.4f;

}  // namespace

BonePips::BonePips(int price, int have)
    : engine::Control("BonePips"),
      price_(std::max(price, 0)),
      have_(std::clamp(have, 0, std::max(price, 0))) {
    set_mouse_filter(engine::MouseFilter::Ignore);
    set_v_size_flags(engine::size_flags::SHRINK_CENTER);
}

vec2 BonePips::compute_minimum_size() const {
    return {price_ > MAX_PIPS ? BAR_W : float(price_) * STEP, HEIGHT};
}

void BonePips::draw(engine::Canvas& canvas) {
    const float cy = size().y * 0.5f;
    if (price_ > MAX_PIPS) {
        // A bar in the empty colour, gold from its left as far as the bones go.
        canvas.draw_rect({BAR_X, cy - BAR_H * 0.5f, BAR_LEN, BAR_H}, EMPTY);
        const float gold = BAR_LEN * float(have_) / float(price_);
        if (gold > 0.0f) canvas.draw_rect({BAR_X, cy - BAR_H * 0.5f, gold, BAR_H}, GOLD);
        bone(canvas, {FIRST, cy}, have_ > 0 ? GOLD : EMPTY);
        return;
    }
    for (int i = 0; i < price_; ++i)
        bone(canvas, {float(i) * STEP + FIRST, cy}, i < have_ ? GOLD : EMPTY);
}

void BonePips::bone(engine::Canvas& canvas, vec2 c, engine::Color color) const {
    canvas.draw_rect({c - SHAFT_HALF, SHAFT_HALF * 2.0f}, color);
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            canvas.draw_circle(c + vec2(sx * KNUCKLE.x, sy * KNUCKLE.y), KNUCKLE_R, color);
}

}  // namespace grivvy
