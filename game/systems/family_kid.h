#pragma once
// family_kid holds the family kid system, FamilyKidSystem; the kid itself is
// game/family_kid/kid.h. The file keeps the name of its plug-in key,
// "game/systems/family_kid.cpp".
#include <array>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "game/core/records.h"
#include "game/world/world_hooks.h"

namespace grivvy {

class Backyard;
class Kid;
class PetPawn;

/// The family kid feature: keeps the bond with the family (0 to 100, save section "family"),
/// brings the kid out of the house 20 s after it attaches (not in the self-check mode, where
/// the check spawns it) and hands the pets' slapstick on to it. One of a kind: it renames
/// itself `FamilyKidSystem` and joins "family_kid_system".
class FamilyKidSystem : public engine::Node, public AttachesToWorld {
  public:
    /// From attach to the kid's arrival (s).
    static constexpr double SPAWN_DELAY = 20.0;
    /// A pet's slapstick within this distance of the kid makes it laugh (m).
    static constexpr float LAUGH_RANGE = 9.0f;
    /// Bond levels that unlock tug and hide and seek.
    static constexpr std::array<float, 2> UNLOCKS{30.0f, 60.0f};
    static constexpr float BOND_MAX = 100.0f;
    /// The save section.
    static constexpr const char* SECTION = "family";
    /// The unlock line comes this long after the bond crossed a level, for this long (s).
    static constexpr double UNLOCK_LINE_DELAY = 1.8;
    static constexpr float UNLOCK_LINE_SECONDS = 2.5f;

    FamilyKidSystem();
    ~FamilyKidSystem() override;

    void attach(Backyard& world) override;

    engine::Ref<Backyard> world;
    /// The kid, empty until it spawned (and after despawn).
    engine::Ref<Kid> kid;

    /// The world's pets, in player order (none without a world).
    std::vector<PetPawn*> pawns() const;
    /// The saved bond: a number in 0..100, 0 when missing or not a number.
    float bond() const;
    /// Stores the bond clamped to 0..100, making the section an object first.
    void set_bond(float v);
    /// Grows the bond (clamped); crossing an unlock level upward while the kid exists raises
    /// "bond_unlock" and has the kid announce the new game; then saves.
    void add_bond(float n);
    /// The kid, made at the door (walking in) or at home (idle) when there is none yet.
    Kid* spawn(bool at_home = false);
    void despawn();

    /// What the bond heart reads: the bond and whether the kid was ever met, from a save
    /// section as it is (repaired on the way: a bond that is no number reads 0, within 0..100).
    static float bond_of(const Json& extra);
    static bool met_of(const Json& extra);

  private:
    void on_game_event(const std::string& event_name);
    /// The section, made an object when it is missing or not one.
    Json& section();
};

}  // namespace grivvy
