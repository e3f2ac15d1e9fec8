#pragma once
#include <string>

#include "engine/physics/bodies.h"
#include "game/core/hooks.h"

namespace grivvy {

class Wardrobe;

/// The wardrobe in the yard: a cabinet with a mirror and a rack of clothes, an offerer whose
/// bite opens the wardrobe menu for the pet that bit it. It hands over nothing.
class WardrobeStation : public engine::StaticBody3D, public Offerer {
  public:
    WardrobeStation();
    ~WardrobeStation() override;

    engine::Ref<Wardrobe> wardrobe;  ///< its system

    /// Builds the collider and the look; call before it enters the tree.
    void build();

    engine::RigidBody3D* offer_item(PetPawn& pet) override;
    /// "[LMB / X] dress up (Wardrobe)".
    std::string offer_hint() override;
};

}  // namespace grivvy
