#pragma once
#include "engine/core/node.h"

namespace grivvy {

class PetPawn;

/// The wag verb: wags the tail hard on demand, greeting the actors nearby (`on_wag`), and
/// otherwise keeps the tail's everyday wag in step with the pet's mood and speed through the
/// pet's `wag_amount`. A child of its pet, found with `get_component("wag")`.
class Wag : public engine::Node {
  public:
    /// Actors closer than this hear a wag (m).
    static constexpr float RANGE = 3.5f;
    /// How long a wag keeps the tail going hard (s).
    static constexpr float WAG_TIME = 1.6f;
    /// The mood of a pet without needs, 0..1.
    static constexpr float MOOD_WITHOUT_NEEDS = 0.7f;

    Wag();
    ~Wag() override;

    /// The pet (the parent), set when the component enters the tree.
    engine::Ref<PetPawn> pawn;

    /// One wag: the bubble (or the life stage's quirk line) and a greeting to actors nearby.
    void wag();
    /// What the tail wags toward when no wag is going: from the mood and the speed, 0..1.
    float everyday_level() const;
    /// Time left of the current wag (s).
    float wag_time_left() const { return wag_t_; }

  protected:
    void enter_tree() override;
    void physics_process(double dt) override;

  private:
    float wag_t_ = 0.0f;
};

}  // namespace grivvy
