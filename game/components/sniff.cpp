#include "game/components/sniff.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/os/os.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/fx.h"
#include "game/world/prop.h"
#include "game/world/world_hooks.h"

namespace grivvy {

using engine::Color;
using glm::vec3;

namespace {

// The nodding nose while sniffing: pitch = sin(ms / NOD_PERIOD) x NOD_DEPTH + NOD_DOWN (rad).
constexpr float NOD_PERIOD = 90.0f, NOD_DEPTH = 0.08f, NOD_DOWN = -0.15f;
constexpr float LEARN_RING_RADIUS = 1.5f;
constexpr float LEARN_TEXT_UP = 0.5f;  // m above the prop

void set_head_pitch(PetPawn& pet, float pitch) {
    if (engine::Node3D* head = pet.head.get()) {
        vec3 rot = head->rotation();
        rot.x = pitch;
        head->set_rotation(rot);
    }
}

}  // namespace

Sniff::Sniff() : engine::Node("Sniff") {}

Sniff::~Sniff() = default;

void Sniff::enter_tree() { pawn = dynamic_cast<PetPawn*>(parent()); }

void Sniff::exit_tree() {
    if (active) set_active(false);
}

bool Sniff::another_pet_sniffs() const {
    if (!tree()) return false;
    for (engine::Node* n : tree()->nodes_in_group("player_pet")) {
        auto* pet = dynamic_cast<PetPawn*>(n);
        if (!pet || pet == pawn.get()) continue;
        auto* sniff = pet->get_component_as<SniffMode>("sniff");
        if (sniff && sniff->sniff_active()) return true;
    }
    return false;
}

void Sniff::set_active(bool on) {
    active = on;
    PetPawn* pet = pawn.get();
    engine::SceneTree* t = tree();
    // The world greys for the first sniffer and comes back only when the last one stops.
    const bool world_sniffs = on || another_pet_sniffs();
    if (t && (on || !world_sniffs))
        for (engine::Node* n : t->nodes_in_group("sniff_listeners"))
            if (auto* listener = dynamic_cast<SniffListener*>(n)) listener->on_sniff_mode(on);
    if (on) {
        tick_timer_ = 0.0f;  // the first look around comes at once
        if (pet) pet->say(tr("sniff..."), 0.8f);
        return;
    }
    if (t && !world_sniffs)
        for (engine::Node* n : t->nodes_in_group("sniffable"))
            if (auto* s = dynamic_cast<Sniffable*>(n)) s->set_sniff_highlight(false);
    if (pet) set_head_pitch(*pet, 0.0f);
}

void Sniff::physics_process(double dt) {
    PetPawn* pet = pawn.get();
    if (!pet || !tree()) return;
    // The button toggles the mode; a lock or build mode only stops new presses.
    if (!pet->control_locked && !pet->build_mode &&
        engine::InputMap::of(*tree()).is_action_just_pressed(pet->act("sniff")))
        set_active(!active);
    if (!active) return;
    tick_timer_ -= float(dt);
    if (tick_timer_ > 0.0f) return;
    tick_timer_ = std::max(tick_timer_ + TICK, 0.0f);  // keeps the rate over many frames
    tick();
}

void Sniff::tick() {
    PetPawn& pet = *pawn;
    Game* game = Game::get();
    const vec3 nose = pet.mouth ? pet.mouth->global_position() : pet.global_position();
    for (engine::Node* n : tree()->nodes_in_group("sniffable")) {
        auto* sniffable = dynamic_cast<Sniffable*>(n);
        if (!sniffable) continue;
        sniffable->set_sniff_highlight(true);
        // A prop of a smell not known yet, close to the nose, is learnt.
        auto* prop = dynamic_cast<Prop*>(n);
        if (!prop || !game || game->smells.contains(prop->item_id)) continue;
        const vec3 at = prop->global_position();
        if (glm::length(at - nose) >= LEARN_RADIUS) continue;
        if (!game->discover_smell(prop->item_id)) continue;
        if (engine::Node* world = pet.parent()) {
            Fx::ring(*world, at, LEARN_RING_RADIUS, Color(1.0f, 0.9f, 0.3f, 0.8f));
            Fx::float_text(*world, at + vec3(0, LEARN_TEXT_UP, 0), tr("sniff sniff!"),
                           engine::colors::AQUAMARINE);
        }
    }
    // The nose nods while it works.
    const float ms = float(engine::os::ticks_msec());
    set_head_pitch(pet, std::sin(ms / NOD_PERIOD) * NOD_DEPTH + NOD_DOWN);
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Sniff);
