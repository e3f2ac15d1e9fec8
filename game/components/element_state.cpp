#include "game/components/element_state.h"

#include <algorithm>
#include <cmath>

#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/os/random.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/fx.h"

namespace grivvy {

using engine::Color;
using engine::MeshInstance3D;
using engine::StandardMaterial3D;
using glm::vec3;

namespace {

// Only coat-like colours are tinted: eyes, nose and tongue are dark or surface materials.
constexpr float TINTABLE_LUMINANCE = 0.15f;
// A step longer than this is a teleport, not a walk (m).
constexpr float TELEPORT_STEP = 1.0f;
// Standing still: moving less than this in a physics frame (m).
constexpr float STILL_STEP = 0.01f;
// A shake in mid-air waits for the floor, looking again after this (s).
constexpr float SHAKE_RETRY = 0.1f;
// The tint is redone only when the mud or the wetness changed by this much.
constexpr float TINT_MUD_STEP = 0.01f, TINT_WET_STEP = 0.02f;
constexpr float MUDDY_FULL = 0.999f;
constexpr float MUD_RE_ARM = 0.05f;  // washed below this, the pet can be "so muddy!" again

// The shake-off spray.
constexpr float SHAKE_SPRAY_UP = 0.55f;
constexpr float SHAKE_WET_LEFT = 0.25f;  // share of the wetness a shake leaves

// Drips while wet.
constexpr float DRIP_MIN_WET = 0.1f;
constexpr float DRIP_GAP_MIN = 0.2f, DRIP_GAP_MAX = 0.5f;  // s, divided by the wetness

// Muddy paw prints.
constexpr float PRINT_MIN_MUD = 0.15f;
constexpr float PRINT_MUD_COST = 0.004f;
constexpr vec3 PRINT_SIZE{0.12f, 0.01f, 0.14f};
constexpr float PRINT_SIDE_OFFSET = 0.12f;
constexpr float PRINT_LIFT = 0.012f;

std::shared_ptr<engine::BoxMesh> print_mesh() {
    static auto mesh = std::make_shared<engine::BoxMesh>(PRINT_SIZE);
    return mesh;
}

float frand(float lo, float hi) {
    return float(engine::os::global_random().randf_range(double(lo), double(hi)));
}

}  // namespace

ElementState::ElementState() : engine::Node("ElementState") {}

ElementState::~ElementState() = default;

void ElementState::enter_tree() {
    pawn = dynamic_cast<PetPawn*>(parent());
    if (!pawn) return;
    last_position_ = pawn->global_position();
    if (_mats.empty()) collect_materials();
}

void ElementState::exit_tree() {
    // The prints lie in the world, but they are this pet's: they go with it.
    for (auto& print : prints_)
        if (MeshInstance3D* p = print.get()) p->queue_free();
    prints_.clear();
}

void ElementState::collect_materials() {
    // Depth first through "Visual": every part whose whole-node material is a bright enough
    // standard material is a tintable part of the coat.
    std::vector<engine::Node*> stack;
    if (engine::Node* visual = pawn->visual.get()) stack.push_back(visual);
    while (!stack.empty()) {
        engine::Node* node = stack.back();
        stack.pop_back();
        if (auto* mesh = dynamic_cast<MeshInstance3D*>(node)) {
            auto material =
                std::dynamic_pointer_cast<StandardMaterial3D>(mesh->material_override());
            if (material && material->albedo_color.luminance() > TINTABLE_LUMINANCE) {
                _mats.push_back(material);
                _orig.push_back(material->albedo_color);
            }
        }
        const auto& children = node->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    }
}

// ---- what others call ----

void ElementState::add_mud(float amount) {
    mud = std::clamp(mud + amount, 0.0f, 1.0f);
    if (mud < MUDDY_FULL || muddy_announced_) return;
    muddy_announced_ = true;
    if (PetPawn* pet = pawn.get()) pet->say(tr("so muddy!"), 1.0f);
    if (Game* game = Game::get()) game->emit_event("muddy");
}

void ElementState::soak(float dt) {
    soaked_ = true;
    wet = 1.0f;
    mud = std::max(mud - WASH_RATE * dt, 0.0f);
    if (mud < MUD_RE_ARM) muddy_announced_ = false;
}

bool ElementState::is_flopped() const {
    PetPawn* pet = pawn.get();
    auto* play_dead = pet ? pet->get_component_as<PlayDeadHooks>("play_dead") : nullptr;
    return play_dead && play_dead->ragdoll();
}

std::vector<MeshInstance3D*> ElementState::_prints() const {
    std::vector<MeshInstance3D*> out;
    for (const auto& print : prints_)
        if (MeshInstance3D* p = print.get(); p && !p->is_queued_for_deletion()) out.push_back(p);
    return out;
}

// ---- the physics step ----

void ElementState::physics_process(double dt_d) {
    PetPawn* pet = pawn.get();
    if (!pet) return;
    const float dt = float(dt_d);

    // In water: a water volume holds the pet or soaked it since the last step.
    const bool in_water = pet->in_water > 0 || soaked_;
    soaked_ = false;

    // Soaked through in water; climbing out makes a shake due, and the pet dries.
    if (in_water) {
        wet = 1.0f;
        shake_pending_ = -1.0f;
    } else {
        if (was_in_water_) shake_pending_ = SHAKE_AFTER_WATER;
        wet = std::max(wet - dt / DRY_TIME, 0.0f);
    }
    was_in_water_ = in_water;

    // How far the pet walked since the last step (a teleport counts as standing).
    const vec3 pos = pet->global_position();
    float step = glm::length(glm::vec2(pos.x - last_position_.x, pos.z - last_position_.z));
    if (step > TELEPORT_STEP) step = 0.0f;
    last_position_ = pos;

    // A ragdoll shows nothing and does not shake; wetness still dries.
    const bool flopped = is_flopped();
    if (!flopped && !in_water) {
        shake_check(dt, step);
        drip(dt);
        paw_prints(step);
    }
    if (!flopped) tint();
}

void ElementState::shake_check(float dt, float step) {
    PetPawn& pet = *pawn;
    // Too dry, or held still by something: no shake building up.
    if (wet < SHAKE_MIN_WET || pet.control_locked) {
        still_time_ = 0.0f;
        return;
    }
    // Out of the water: the shake comes once the pet stands on the floor.
    if (shake_pending_ >= 0.0f) {
        shake_pending_ -= dt;
        if (shake_pending_ < 0.0f) {
            if (pet.is_on_floor())
                shake();
            else
                shake_pending_ = SHAKE_RETRY;
        }
        return;
    }
    // Wet from rain: standing still long enough shakes it off.
    if (step < STILL_STEP && pet.is_on_floor())
        still_time_ += dt;
    else
        still_time_ = 0.0f;
    if (still_time_ > SHAKE_STILL_TIME) shake();
}

void ElementState::shake() {
    PetPawn* pet = pawn.get();
    if (!pet) return;
    // The wobble and the words.
    still_time_ = 0.0f;
    shake_pending_ = -1.0f;
    pet->shake_t = SHAKE_TIME;
    pet->say(tr("shake shake!"), 1.0f);

    // The spray and its sound.
    const vec3 pos = pet->global_position();
    if (engine::Node* world = pet->parent())
        Fx::burst(*world, pos + vec3(0, SHAKE_SPRAY_UP, 0),
                  {Color::hex("#bfe6ff"), engine::colors::WHITE, Color::hex("#7cc4f5")},
                  int(18.0f + wet * 22.0f), 5.0f, 0.06f, 0.8f);
    if (Game* game = Game::get()) game->play_sfx("splash", pos, 1.6f, -8.0f);

    // Actors close by get splashed.
    if (engine::SceneTree* tree = pet->tree())
        for (engine::Node* n : tree->nodes_in_group("reactable")) {
            if (n == pet) continue;
            auto* actor = dynamic_cast<engine::Node3D*>(n);
            auto* splashed = dynamic_cast<SplashReactor*>(n);
            if (!actor || !splashed) continue;
            if (glm::length(actor->global_position() - pos) <= SHAKE_RADIUS)
                splashed->on_splashed(*pet);
        }

    // Most of the water is gone.
    wet *= SHAKE_WET_LEFT;
    if (Game* game = Game::get()) game->emit_event("shake");
}

void ElementState::drip(float dt) {
    if (wet < DRIP_MIN_WET) return;
    drip_timer_ -= dt;
    if (drip_timer_ > 0.0f) return;
    drip_timer_ = frand(DRIP_GAP_MIN, DRIP_GAP_MAX) / std::max(wet, 0.2f);
    PetPawn& pet = *pawn;
    engine::Node* world = pet.parent();
    if (!world) return;
    const vec3 at = pet.global_position() + vec3(frand(-0.2f, 0.2f), 0.35f, frand(-0.3f, 0.3f));
    Fx::burst(*world, at, {Color::hex("#7cc4f5"), Color::hex("#bfe6ff")}, 2, 0.4f, 0.035f, 0.5f);
}

void ElementState::paw_prints(float step) {
    // Clean enough, or off the ground: no prints, and the stride starts over.
    if (mud < PRINT_MIN_MUD || !pawn->is_on_floor()) {
        print_distance_ = 0.0f;
        return;
    }
    // One print every half metre, left and right in turn.
    print_distance_ += step;
    if (print_distance_ < PRINT_STEP) return;
    print_distance_ = 0.0f;
    print_side_ = -print_side_;
    // Each print takes a little mud off the paws.
    mud = std::max(mud - PRINT_MUD_COST, 0.0f);
    leave_print();
}

void ElementState::leave_print() {
    PetPawn& pet = *pawn;
    engine::Node* world = pet.parent();
    if (!world) return;
    // A flat muddy box beside the pet, turned its way.
    Color color = Color::hex(MUD_COLOR);
    color.a = std::clamp(0.4f + mud * 0.6f, 0.0f, 0.9f);
    auto material = std::make_shared<StandardMaterial3D>(color);
    material->unshaded = true;
    material->transparency = StandardMaterial3D::Transparency::Alpha;
    auto* print = world->make_child<MeshInstance3D>("PawPrint");
    print->set_mesh(print_mesh());
    print->set_material_override(material);
    print->set_cast_shadow(false);
    const vec3 right = pet.global_transform().basis[0];
    print->set_global_position(pet.global_position() + right * PRINT_SIDE_OFFSET * print_side_ +
                               vec3(0, PRINT_LIFT, 0));
    print->set_global_rotation({0, pet.global_rotation().y, 0});

    // The list keeps the newest PRINT_CAP; the oldest beyond them goes.
    std::erase_if(prints_, [](const engine::Ref<MeshInstance3D>& p) {
        return !p || p->is_queued_for_deletion();
    });
    prints_.emplace_back(print);
    while (prints_.size() > size_t(PRINT_CAP)) {
        if (MeshInstance3D* oldest = prints_.front().get()) oldest->queue_free();
        prints_.erase(prints_.begin());
    }

    // It fades away on its own and frees itself.
    auto tween = print->create_tween();
    tween
        ->tween_method<float>([material](float a) { material->albedo_color.a = a; }, color.a, 0.0f,
                              PRINT_FADE)
        .set_trans(engine::Trans::Quad)
        .set_ease(engine::Ease::In);
    tween->tween_callback([print] { print->queue_free(); });
}

void ElementState::tint() {
    if (std::abs(mud - _shown_mud) < TINT_MUD_STEP && std::abs(wet - _shown_wet) < TINT_WET_STEP)
        return;
    _shown_mud = mud;
    _shown_wet = wet;
    const float dark = 1.0f - wet * WET_DARKEN;
    const Color mud_color = Color::hex(MUD_COLOR);
    for (size_t i = 0; i < _mats.size() && i < _orig.size(); ++i) {
        if (!_mats[i]) continue;
        Color c = _orig[i].lerp(mud_color, mud * MUD_TINT);
        c.r *= dark;
        c.g *= dark;
        c.b *= dark;
        _mats[i]->albedo_color = c;
    }
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::ElementState);
