#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/main_street/hydrant.h"
#include "game/world/world_hooks.h"

namespace grivvy {

class Backyard;
class Vendor;

/// The main street beyond the yard's front gate: a lawn slab, sidewalks, a road with a zebra
/// crossing, five shop fronts, a café patio, a sausage stall with its vendor, and hedges that
/// close it off. Two hydrants, one by the gate and one on the far sidewalk, let a pet that
/// switched both on hop between them; which are on is saved. Built only on the backyard map:
/// on a town map it stays idle.
class MainStreet : public engine::Node, public AttachesToWorld, public HydrantNetwork {
  public:
    /// Its save section.
    static constexpr std::string_view SAVE_ID = "main_street";

    MainStreet();
    ~MainStreet() override;

    /// The world; unset on a town map.
    engine::Ref<Backyard> world;
    /// "MainStreetGeo", the world's child that holds every street piece and the hydrants.
    engine::Ref<engine::Node3D> geo;
    /// Hydrant id to hydrant, in creation order ("yard", then "main_street").
    std::vector<std::pair<std::string, engine::Ref<Hydrant>>> hydrants;
    /// The stall's vendor.
    engine::Ref<Vendor> vendor;

    /// Builds the street, unless a town map is chosen. A chosen map whose manifest is missing
    /// is forgotten (the game keeps the backyard, with its street).
    void attach(Backyard& world) override;
    /// The hydrant of `id`, or null.
    Hydrant* hydrant(std::string_view id) const;
    /// Rewrites the save section from the hydrants that are on now, and saves.
    void on_hydrant_activated(Hydrant& hydrant) override;
    /// Switches a hydrant on as a bite would (its effects, its event, the bite's cooldown)
    /// when it exists and is off, then saves.
    void activate_hydrant(std::string_view id);
    /// Moves the pet from `from` to the first other hydrant that is on; false when none is.
    bool fast_travel(PetPawn& pet, Hydrant& from) override;

    /// The hydrant ids of the save section, repaired: texts only; none when the section or
    /// its list is missing or of another type.
    static std::vector<std::string> saved_hydrant_ids(const Json& extra);

  private:
    void make_hydrants();
    void restore_hydrants();
};

}  // namespace grivvy
