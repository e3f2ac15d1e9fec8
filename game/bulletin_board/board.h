#pragma once
#include <string>

#include "engine/physics/bodies.h"
#include "game/core/hooks.h"

namespace grivvy {

class BulletinBoard;

/// The shop's board in the yard: a cork board on a post, an offerer whose bite opens the shop
/// menu for the pet that bit it. It hands over nothing.
class Board : public engine::StaticBody3D, public Offerer {
  public:
    Board();
    ~Board() override;

    /// Builds the board for its system; call once it is in the tree.
    void setup(BulletinBoard& system);

    engine::Ref<BulletinBoard> system;

    /// Opens the shop for the pet; nothing is carried away.
    engine::RigidBody3D* offer_item(PetPawn& pet) override;
    /// "[LMB / X] read the Bulletin Board".
    std::string offer_hint() override;
};

}  // namespace grivvy
