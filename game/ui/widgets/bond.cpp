// bond holds the bond heart, BondHeart; the file keeps the name of its plug-in key.
#include "game/ui/widgets/bond.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/ui/canvas.h"
#include "game/core/game.h"
#include "game/core/plugin.h"
#include "game/systems/family_kid.h"

namespace grivvy {

namespace {

using glm::vec2;

const engine::Color EMPTY_FILL{0.15f, 0.05f, 0.1f, 0.55f};
const engine::Color LIQUID = engine::Color::hex("#ff4f9a");
const engine::Color RIM = engine::colors::WHITE;
constexpr float RIM_WIDTH = 2.0f;  // px

}  // namespace

BondHeart::BondHeart() : engine::Control("Bond") {
    set_mouse_filter(engine::MouseFilter::Ignore);
    hide();
}

// Steps t once round the circle and stops short of 2π, so the first point isn't repeated at the
// end. The curve spans 32 units across, and W / 36 makes that about 39 of the 44 px. Its y points
// up, so it is subtracted: the tip at t = π has y = -17 and lands at 18 + 20 = 38 px.
std::vector<vec2> BondHeart::heart_outline() {
    std::vector<vec2> pts;
    pts.reserve(OUTLINE_POINTS);
    for (int i = 0; i < OUTLINE_POINTS; ++i) {
        const float t = 2.0f * std::numbers::pi_v<float> * float(i) / float(OUTLINE_POINTS);
        const float x = 16.0f * std::pow(std::sin(t), 3.0f);
        const float y =
            13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
        pts.emplace_back(W / 2 + x * W / 36, 0.45f * H - y * H / 34);
    }
    return pts;
}

std::vector<std::vector<vec2>> BondHeart::liquid(const std::vector<vec2>& heart, float level) {
    // Written as a negated test so that NaN ends here too, along with 0 and the -1 held before the
    // first showing. At level 0.25 the surface lies at 40 * 0.75 = 30 px.
    if (!(level > 0.0f)) return {};
    // A box from the liquid's surface down past the heart's bottom, a little wider than it.
    const float top = H * (1.0f - std::min(level, 1.0f));
    const vec2 below[4] = {{-1.0f, top}, {W + 1.0f, top}, {W + 1.0f, H + 1.0f}, {-1.0f, H + 1.0f}};
    return engine::geometry2d::intersect_polygons(heart, below);
}

void BondHeart::setup(HudHost&) {
    HudHost::_pin(*this, 0.0f, 0.5f, LEFT, BELOW_MIDDLE, W, H);
    outline = heart_outline();
}

void BondHeart::process(double dt) {
    const Game* game = Game::get();
    // An empty outline means setup() hasn't run. The level is kept while hidden.
    if (outline.empty() || !game || !FamilyKidSystem::met_of(game->extra())) {
        hide();
        return;
    }
    show();
    const float target = FamilyKidSystem::bond_of(game->extra()) / FamilyKidSystem::BOND_MAX;
    if (level < 0.0f) {
        level = target;  // the first showing fills at once
    } else {
        // The clamp lets the last step land exactly on the target: from 0.2 to 0.6 takes 0.8 s.
        const float step = FILL_RATE * float(dt);
        level += std::clamp(target - level, -step, step);
    }
    // Compared with the level last drawn, not last frame's, so steps too small to count alone
    // still add up to a redraw.
    if (std::abs(level - drawn_level_) > REDRAW_STEP) {
        drawn_level_ = level;
        queue_redraw();
    }
}

void BondHeart::draw(engine::Canvas& canvas) {
    if (outline.empty()) return;
    canvas.draw_polygon(outline, EMPTY_FILL);
    for (const std::vector<vec2>& part : liquid(outline, level)) canvas.draw_polygon(part, LIQUID);
    // The outline is open, so its first point is added again to close the rim.
    std::vector<vec2> rim = outline;
    rim.push_back(outline.front());
    canvas.draw_polyline(rim, RIM, RIM_WIDTH, true);
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::BondHeart);
