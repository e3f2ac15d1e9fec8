/*
 * Draws a rainbow from nested flat rings and runs its timed show. The constructor builds the rings
 * hidden and keeps their materials in bands_, through which set_alpha() fades them together.
 * show_rainbow() and hide_rainbow() share one tween and kill the old one first, so only one course
 * at a time writes the alpha.
 */
#include "game/day_night/rainbow.h"

#include "engine/core/math.h"
#include "engine/core/tween.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "engine/scene/primitives/torus_mesh.h"

namespace grivvy {

namespace {

constexpr int RINGS = 64, RING_SEGMENTS = 6;

}  // namespace

Rainbow::Rainbow() : engine::Node3D("Rainbow") {
    set_position(POSITION);
    // Its rings lie in the ground plane: stood upright, they face the yard.
    set_rotation({engine::math::deg_to_rad(90.0f), 0.0f, 0.0f});
    for (size_t i = 0; i < BAND_COLORS.size(); ++i) {
        auto mat = std::make_shared<engine::StandardMaterial3D>(
            engine::Color::hex(BAND_COLORS[i]).with_alpha(ALPHA));
        mat->unshaded = true;
        mat->transparency = engine::StandardMaterial3D::Transparency::Alpha;
        mat->double_sided = true;
        // Each ring begins where the last one ends: band 0 spans 26.0 down to 25.1 m, band 5 spans
        // 21.5 down to 20.6 m.
        const float outer = OUTER_RADIUS - BAND_WIDTH * float(i);
        auto* band = make_child<engine::MeshInstance3D>("Band");
        band->set_mesh(
            std::make_shared<engine::TorusMesh>(outer - BAND_WIDTH, outer, RINGS, RING_SEGMENTS));
        band->set_material_override(mat);
        band->set_cast_shadow(false);
        band->set_scale({1.0f, FLATTEN, 1.0f});
        bands_.push_back(std::move(mat));
    }
    hide();
}

Rainbow::~Rainbow() = default;

void Rainbow::set_alpha(float alpha) {
    for (auto& mat : bands_) mat->albedo_color.a = alpha;
}

float Rainbow::band_alpha() const { return bands_.empty() ? 0.0f : bands_.front()->albedo_color.a; }

// One tween holds the whole course, so this is true during the hold as well as during the two
// fades.
bool Rainbow::fading() const { return tween_ && tween_->is_valid(); }

void Rainbow::show_rainbow(double hold_seconds) {
    // Shown at once with clear bands; a course already running starts over.
    if (tween_) tween_->kill();
    set_scale(glm::vec3(1.0f));
    show();
    set_alpha(0.0f);
    // Fade in together, hold, fade out together, hide.
    tween_ = create_tween();
    tween_->tween_method<float>([this](float a) { set_alpha(a); }, 0.0f, ALPHA, FADE_IN);
    tween_->tween_interval(hold_seconds);
    tween_->tween_method<float>([this](float a) { set_alpha(a); }, ALPHA, 0.0f, FADE_OUT);
    tween_->tween_callback([this] { hide(); });
}

void Rainbow::hide_rainbow() {
    if (tween_) tween_->kill();
    tween_.reset();
    hide();
}

}  // namespace grivvy
