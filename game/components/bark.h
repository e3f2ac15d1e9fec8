#pragma once
#include "engine/core/node.h"
#include "game/core/hooks.h"

namespace grivvy {

class PetPawn;

/// The bark verb: a charged shout. Holding the bark button charges it and letting go barks
/// with a strength from 0 to 1, which picks the bubble word and the sound, blows loose props
/// away within a radius that grows with it, calls `on_bark` on the actors in earshot and counts
/// as a big bark near full strength. A child of its pet, found with `get_component("bark")`.
class Bark : public engine::Node, public ChargeMeter {
  public:
    /// The hold time that gives full strength (s).
    static constexpr float FULL_CHARGE = 1.0f;
    /// A hold up to this long is a tap of strength 0 (s).
    static constexpr float TAP_TIME = 0.12f;
    /// From this strength a bark is a big bark.
    static constexpr float BIG_BARK = 0.95f;

    Bark();
    ~Bark() override;

    /// The pet (the parent), set when the component enters the tree.
    engine::Ref<PetPawn> pawn;

    /// How far the charge has come, 0..1 (0 while not charging).
    float charge_ratio() const override;
    /// One bark of strength `s` (0..1).
    void bark(float s);

  protected:
    void enter_tree() override;
    void physics_process(double dt) override;

  private:
    void cancel_charge();

    float charge_t_ = -1.0f;  // time the bark button has been held (s); -1 while not charging
};

}  // namespace grivvy
