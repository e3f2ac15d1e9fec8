#pragma once
#include <string>

#include "engine/physics/bodies.h"
#include "game/core/hooks.h"

namespace engine {
class Label3D;
class Node3D;
}  // namespace engine

namespace grivvy {

/// A chest in the yard that holds one piece of gear: a pet bites it to open it, which unlocks
/// the gear for the whole game and puts it on that pet. It is an offerer that hands over
/// nothing. A chest of gear already owned stands open and empty from the start.
class GearChest : public engine::StaticBody3D, public Offerer {
  public:
    /// How far the lid turns open about its hinge (degrees), and how long that takes with
    /// the celebration (s).
    static constexpr float LID_OPEN_DEG = 110.0f;
    static constexpr double LID_OPEN_TIME = 0.25;

    GearChest();
    ~GearChest() override;

    /// Builds the chest of gear `id`; call before it enters the tree.
    void setup(const std::string& id);

    std::string gear_id;
    bool opened = false;
    engine::Ref<engine::Node3D> lid_hinge;  ///< the top of the back edge; the lid turns on it
    engine::Ref<engine::Label3D> label;

    /// Opens the chest: the label reads "(empty)" and the lid turns open, with `celebrate` in
    /// a short springy tween, else at once.
    void open(bool celebrate);

    /// Opens it with a celebration, unlocks its gear and equips the pet; an opened chest only
    /// says "empty!". Always hands over nothing.
    engine::RigidBody3D* offer_item(PetPawn& pet) override;
    /// "[LMB / X] open chest" while closed, "" once opened.
    std::string offer_hint() override;

  protected:
    /// Plays a named sound at the chest (tests listen here).
    virtual void play_sound(const std::string& sound);
};

}  // namespace grivvy
