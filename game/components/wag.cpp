#include "game/components/wag.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "game/core/hooks.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"

namespace grivvy {

namespace ej = engine::json;
namespace em = engine::math;

namespace {

constexpr const char* WAG_LINE = "wag wag!";
// The everyday wag: a base, a share from the mood and a share from the speed.
constexpr float EVERYDAY_BASE = 0.05f, EVERYDAY_MOOD = 0.3f;
constexpr float SPEED_SPAN = 20.0f, SPEED_SHARE_MAX = 0.3f;  // m/s, share
constexpr float EASE = 8.0f;                                 // per s

}  // namespace

Wag::Wag() : engine::Node("Wag") {}

Wag::~Wag() = default;

void Wag::enter_tree() { pawn = dynamic_cast<PetPawn*>(parent()); }

float Wag::everyday_level() const {
    const PetPawn* pet = pawn.get();
    if (!pet) return 0.0f;
    const auto* needs = pet->get_component_as<MoodSource>("needs");
    const float mood = needs ? em::clamp01(needs->tail_wag()) : MOOD_WITHOUT_NEEDS;
    const float speed = std::hypot(pet->velocity.x, pet->velocity.z);
    return EVERYDAY_BASE + mood * EVERYDAY_MOOD +
           std::clamp(speed / SPEED_SPAN, 0.0f, SPEED_SHARE_MAX);
}

void Wag::physics_process(double dt_d) {
    PetPawn* pet = pawn.get();
    if (!pet || !tree()) return;
    const float dt = float(dt_d);
    // A press wags, unless the pet is locked or building.
    if (!pet->control_locked && !pet->build_mode &&
        engine::InputMap::of(*tree()).is_action_just_pressed(pet->act("wag")))
        wag();
    // The tail eases toward a full wag while one goes on, else toward the everyday level.
    wag_t_ = std::max(wag_t_ - dt, 0.0f);
    const float target = wag_t_ > 0.0f ? 1.0f : everyday_level();
    pet->wag_amount = em::lerp(pet->wag_amount, target, em::clamp01(dt * EASE));
}

void Wag::wag() {
    PetPawn* pet = pawn.get();
    if (!pet) return;
    wag_t_ = WAG_TIME;

    // The life stage may say a line of its own instead, by its chance.
    const Json* quirk = nullptr;
    if (auto* stage = pet->get_component_as<StageQuirks>("life_stage")) quirk = stage->quirk("wag");
    const bool quirky =
        quirk && quirk->is_object() && !quirk->empty() &&
        engine::os::global_random().randf() < ej::clamped(*quirk, "chance", 0.0, 0.0, 1.0);
    if (quirky)
        pet->say(tr(ej::text(*quirk, "line", WAG_LINE)), 1.4f);
    else
        pet->say(tr(WAG_LINE), 1.0f);

    // Actors close by are greeted; an answer may free others, so they are gathered first.
    if (!tree()) return;
    engine::Ref<PetPawn> keep(pet);
    std::vector<engine::Ref<engine::Node>> near;
    for (engine::Node* n : tree()->nodes_in_group("reactable")) {
        auto* place = dynamic_cast<engine::Node3D*>(n);
        if (place && dynamic_cast<WagReactor*>(n) &&
            glm::length(place->global_position() - pet->global_position()) < RANGE)
            near.emplace_back(n);
    }
    for (const engine::Ref<engine::Node>& ref : near) {
        if (!keep) return;
        if (auto* reactor = dynamic_cast<WagReactor*>(ref.get())) reactor->on_wag(*pet);
    }
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Wag);
