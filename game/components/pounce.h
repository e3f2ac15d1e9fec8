#pragma once
#include "engine/core/node.h"
#include "game/core/hooks.h"

namespace grivvy {

class PetPawn;

/// The pounce verb: a charged leap. Holding the pounce button charges it and letting go
/// launches the pet forward and up by the strength reached; where it lands it knocks loose
/// props away and calls `on_pounce` on the actors there (another pet ends up in a dogpile).
/// A child of its pet, found with `get_component("pounce")`.
class Pounce : public engine::Node, public ChargeMeter {
  public:
    /// A hold up to this long leaps at strength 0 (s).
    static constexpr float TAP_TIME = 0.12f;
    /// The charge reaches full strength this long after the tap time (s).
    static constexpr float CHARGE_SPAN = 0.9f;
    /// A flight lands on the floor or at a body only after this long (s).
    static constexpr float MIN_FLIGHT = 0.12f;
    /// A flight lands by this time at the latest (s).
    static constexpr float MAX_FLIGHT = 2.0f;
    /// From this strength the bubble says "SUPER POUNCE!".
    static constexpr float SUPER = 0.9f;
    /// A landing that knocks this many bodies raises "pounce_hit".
    static constexpr int HITS_FOR_EVENT = 3;

    Pounce();
    ~Pounce() override;

    /// The pet (the parent), set when the component enters the tree.
    engine::Ref<PetPawn> pawn;

    /// How far the charge has come, 0..1 (0 while not charging).
    float charge_ratio() const override;
    /// One leap of strength `s` (0..1).
    void pounce(float s);
    /// The pet is in the air from a pounce.
    bool flying() const { return flying_; }

  protected:
    void enter_tree() override;
    void physics_process(double dt) override;

  private:
    void cancel_charge();
    bool landed() const;
    void land();

    float charge_t_ = -1.0f;  // time the button has been held (s); -1 while not charging
    bool flying_ = false;
    float flight_t_ = 0.0f;  // s
    float strength_ = 0.0f;  // of the current leap, 0..1
};

}  // namespace grivvy
