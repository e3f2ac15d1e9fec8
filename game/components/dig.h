#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"

namespace grivvy {

class PetPawn;

/// The dig verb: the pet roots in the ground for a moment, held in place, gets muddy (more so
/// in a flower bed) and digs up the nearest dig spot in front of it. A child of its pet, found
/// with `get_component("dig")`.
class Dig : public engine::Node {
  public:
    static constexpr float DIG_TIME = 0.7f;            ///< s one dig takes
    static constexpr float REACH = 1.6f;               ///< m from the front point to a dig spot
    static constexpr float MUD_PER_DIG = 0.5f;         ///< mud a dig adds
    static constexpr float MUD_FLOWER_BED = 0.7f;      ///< mud a dig in a flower bed adds
    static constexpr float BED_X = 3.0f;               ///< m, the beds' centres at x = +-BED_X
    static constexpr float BED_Z = -7.2f;              ///< m
    static constexpr glm::vec2 BED_HALF{2.05f, 0.8f};  ///< m, half sizes plus a margin
    static constexpr float FRONT = 0.6f;               ///< m in front of the pet where it digs
    static constexpr float PUFF_EVERY = 0.12f;         ///< s between dirt puffs
    /// The lock's holder name while digging.
    static constexpr const char* LOCK = "dig";

    Dig();
    ~Dig() override;

    engine::Ref<PetPawn> pawn;  ///< the parent, set when the component enters the tree

    /// Starts a dig: drops what the pet holds, stops and locks it for `DIG_TIME`.
    void start();
    bool digging() const { return dig_time_ >= 0.0f; }
    /// Whether a point lies in one of the two flower beds.
    static bool in_flower_bed(glm::vec3 point);

  protected:
    void enter_tree() override;
    void exit_tree() override;
    void physics_process(double dt) override;

  private:
    void finish();

    float dig_time_ = -1.0f;  // s since the dig started; -1 while not digging
    float puff_timer_ = 0.0f;
};

}  // namespace grivvy
