/*
 * Runs a timed dig for the parent pet: a press on the floor starts it, the physics step advances
 * it, and its end adds mud and looks for a dig spot. The sign of dig_time_ is the whole state:
 * negative is idle, zero or more is digging. Starting takes a named hold on the pet's control
 * lock, which both finishing and leaving the tree give back.
 */
#include "game/components/dig.h"

#include <cmath>
#include <limits>

#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "game/components/element_state.h"
#include "game/components/mouth_carry.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/dig_spot.h"
#include "game/world/fx.h"

namespace grivvy {

using engine::Color;
using glm::vec3;

Dig::Dig() : engine::Node("Dig") {}

Dig::~Dig() = default;

void Dig::enter_tree() { pawn = dynamic_cast<PetPawn*>(parent()); }

void Dig::exit_tree() {
    // A dig cut short never leaves its pet locked.
    if (!digging()) return;
    dig_time_ = -1.0f;
    if (PetPawn* pet = pawn.get()) {
        pet->dig_pose = 0.0f;
        pet->control_locked.release(LOCK);
    }
}

bool Dig::in_flower_bed(vec3 p) {
    // The absolute x folds the two mirrored beds onto one; height plays no part. For x = -4.5, z =
    // -7.0, the offsets 1.5 and 0.2 are under 2.05 and 0.8, so the point is inside.
    return std::abs(std::abs(p.x) - BED_X) < BED_HALF.x && std::abs(p.z - BED_Z) < BED_HALF.y;
}

// The digging branch must come before the control_locked test: the dig holds that lock itself, so
// testing it first would stall the timer and never free the pet.
void Dig::physics_process(double dt_d) {
    PetPawn* pet = pawn.get();
    if (!pet || !tree()) return;
    const float dt = float(dt_d);

    // Digging: paws going, dirt flying, nothing else until it is done.
    if (digging()) {
        dig_time_ += dt;
        pet->dig_pose = 1.0f;
        puff_timer_ -= dt;
        if (puff_timer_ <= 0.0f) {
            puff_timer_ = PUFF_EVERY;
            if (engine::Node* world = pet->parent())
                Fx::burst(*world, pet->global_position() + pet->forward() * FRONT,
                          {Color::hex("#6b4a2b"), Color::hex("#8a6a45")}, 5, 3.0f, 0.07f, 0.6f);
        }
        if (dig_time_ >= DIG_TIME) finish();
        return;
    }

    // A press starts a dig, on the ground only.
    if (pet->control_locked || pet->build_mode) return;
    if (engine::InputMap::of(*tree()).is_action_just_pressed(pet->act("dig")) && pet->is_on_floor())
        start();
}

// Checks neither floor nor lock, which physics_process does before calling; a call during a dig is
// ignored.
void Dig::start() {
    PetPawn* pet = pawn.get();
    if (!pet || digging()) return;
    if (auto* bite = pet->get_component_as<Bite>("bite"); bite && bite->is_carrying()) bite->drop();
    dig_time_ = 0.0f;
    // Zero brings the first puff in the first digging step.
    puff_timer_ = 0.0f;
    pet->dig_pose = 1.0f;
    pet->velocity = vec3(0.0f);
    pet->control_locked.hold(LOCK);
    if (Game* game = Game::get()) game->play_sfx("dig", pet->global_position());
}

void Dig::finish() {
    PetPawn& pet = *pawn;
    // Up again.
    dig_time_ = -1.0f;
    pet.dig_pose = 0.0f;
    pet.control_locked.release(LOCK);

    // Where the paws went, and the mud it brought up.
    const vec3 front = pet.global_position() + pet.forward() * FRONT;
    if (auto* element = pet.get_component_as<ElementState>("element_state"))
        element->add_mud(in_flower_bed(front) ? MUD_FLOWER_BED : MUD_PER_DIG);

    // The nearest dig spot in reach yields its loot; with none, just scratching.
    DigSpot* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    if (engine::SceneTree* t = tree())
        for (engine::Node* n : t->nodes_in_group("dig_spot")) {
            auto* spot = dynamic_cast<DigSpot*>(n);
            if (!spot) continue;
            const float d = glm::length(spot->global_position() - front);
            // Measured in 3D from the point in front of the pet; a spot at exactly REACH is out,
            // and on a tie the earlier one stays.
            if (d < REACH && d < best) {
                best = d;
                nearest = spot;
            }
        }
    if (nearest) {
        nearest->dig_up(&pet);
    } else if (engine::Node* world = pet.parent()) {
        Fx::float_text(*world, front + vec3(0, 0.4f, 0), tr("*scritch scritch*"),
                       Color::hex("#d9c3a0"), 32);
    }
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Dig);
