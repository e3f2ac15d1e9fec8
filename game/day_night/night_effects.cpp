/*
 * Builds the porch light, the fireflies and the rain as detached nodes and gives the caller sole
 * ownership of each. They are made switched off: the light has zero energy and both emitters are
 * not emitting, so whoever adds them to a scene must also turn them on. Each call makes its own
 * meshes and materials, so tuning one result leaves the others alone.
 */
#include "game/day_night/night_effects.h"

#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/omni_light3d.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/standard_material3d.h"

namespace grivvy::night_effects {

using engine::Color;
using glm::vec3;

namespace {

constexpr float PORCH_RANGE = 8.0f, PORCH_ATTENUATION = 1.2f;
constexpr float BULB_RADIUS = 0.09f, BULB_GLOW = 2.0f;

constexpr int FIREFLY_COUNT = 48;
constexpr float FIREFLY_LIFE = 5.0f, FIREFLY_RADIUS = 0.04f, FIREFLY_GLOW = 3.0f;
constexpr vec3 FIREFLY_POS{0.0f, 1.2f, 2.0f}, FIREFLY_BOX{15.0f, 0.8f, 13.0f};

constexpr int DROP_COUNT = 1400;
constexpr vec3 RAIN_POS{0.0f, 13.0f, 0.0f}, RAIN_BOX{18.0f, 0.5f, 18.0f};
constexpr vec3 DROP_SIZE{0.025f, 0.4f, 0.025f};

std::shared_ptr<engine::StandardMaterial3D> glowing(Color albedo, Color emission, float energy) {
    auto mat = std::make_shared<engine::StandardMaterial3D>(albedo);
    mat->emission_enabled = true;
    mat->emission = emission;
    mat->emission_energy = energy;
    return mat;
}

}  // namespace

std::unique_ptr<engine::OmniLight3D> porch_light() {
    auto light = std::make_unique<engine::OmniLight3D>("PorchLight");
    light->set_position(PORCH_POS);
    light->set_color(Color::hex("#ffc77a"));
    light->set_range(PORCH_RANGE);
    light->set_attenuation(PORCH_ATTENUATION);
    light->set_energy(0.0f);
    auto* bulb = light->make_child<engine::MeshInstance3D>("Bulb");
    // The second argument is the height; twice the radius makes a full ball.
    bulb->set_mesh(std::make_shared<engine::SphereMesh>(BULB_RADIUS, BULB_RADIUS * 2.0f));
    // The glow belongs to the bulb's own material, so changing the light's energy does not change
    // it.
    bulb->set_material_override(glowing(Color::hex("#ffe6b0"), Color::hex("#ffc77a"), BULB_GLOW));
    bulb->set_cast_shadow(false);
    return light;
}

std::unique_ptr<engine::CpuParticles3D> fireflies() {
    auto p = std::make_unique<engine::CpuParticles3D>("Fireflies");
    p->set_position(FIREFLY_POS);
    engine::ParticleConfig& c = p->config();
    c.amount = FIREFLY_COUNT;
    // Over these five seconds the scale curve grows a firefly for 1.5 s, holds it at full size
    // until 3.5 s and shrinks it to nothing by the end, so none pops in or out.
    c.lifetime = FIREFLY_LIFE;
    c.emission_shape = engine::ParticleConfig::Shape::Box;
    c.emission_box_extents = FIREFLY_BOX;
    c.gravity = vec3(0.0f);
    c.direction = {0.0f, 1.0f, 0.0f};
    // A spread of 180 degrees around the upward direction allows any heading, and with no gravity
    // the fireflies drift instead of falling.
    c.spread = 180.0f;
    c.initial_velocity_min = 0.1f;
    c.initial_velocity_max = 0.4f;
    // Each one fades up, glows through the middle of its life and fades away.
    c.scale_curve = engine::Curve{{0.0f, 0.0f}, {0.3f, 1.0f}, {0.7f, 1.0f}, {1.0f, 0.0f}};
    auto mat = glowing(Color::hex("#e8ff7a"), Color::hex("#d8ff5a"), FIREFLY_GLOW);
    mat->unshaded = true;
    // The low segment counts, 6 and 3, keep the mesh cheap, as it is drawn for up to 48 tiny
    // particles.
    auto mesh = std::make_shared<engine::SphereMesh>(FIREFLY_RADIUS, FIREFLY_RADIUS * 2.0f, 6, 3);
    mesh->set_material(mat);
    p->set_mesh(mesh);
    p->set_cast_shadow(false);
    p->set_emitting(false);
    return p;
}

std::unique_ptr<engine::CpuParticles3D> rain() {
    auto p = std::make_unique<engine::CpuParticles3D>("Rain");
    p->set_position(RAIN_POS);
    engine::ParticleConfig& c = p->config();
    c.amount = DROP_COUNT;
    // In one second a drop falls 9 to 11 m from its starting speed and 6 m more from gravity,
    // about 15 to 17 m in all. That carries it past height 0 from the emitter's 13 m; a shorter
    // life or slower drops could end the rain in mid-air.
    c.lifetime = 1.0f;
    c.local_coords = false;
    c.emission_shape = engine::ParticleConfig::Shape::Box;
    c.emission_box_extents = RAIN_BOX;
    c.direction = {0.05f, -1.0f, 0.0f};
    c.spread = 2.0f;
    c.gravity = {0.0f, -12.0f, 0.0f};
    c.initial_velocity_min = 9.0f;
    c.initial_velocity_max = 11.0f;
    c.visibility_aabb = engine::AABB({-20.0f, -16.0f, -20.0f}, {40.0f, 18.0f, 40.0f});
    auto mat = std::make_shared<engine::StandardMaterial3D>(Color(0.75f, 0.85f, 1.0f, 0.5f));
    mat->unshaded = true;
    // Without alpha blending the colour's alpha of 0.5 would not make the drops see-through.
    mat->transparency = engine::StandardMaterial3D::Transparency::Alpha;
    auto mesh = std::make_shared<engine::BoxMesh>(DROP_SIZE);
    mesh->set_material(mat);
    p->set_mesh(mesh);
    p->set_cast_shadow(false);
    p->set_emitting(false);
    return p;
}

}  // namespace grivvy::night_effects
