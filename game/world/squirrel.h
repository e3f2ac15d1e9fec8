#pragma once
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/core/hooks.h"

namespace engine {
class Label3D;
}

namespace grivvy {

/// The squirrel: it scampers about the yard, and when player 1's pet comes close or any pet
/// barks within reach it dashes up the nearest tree, taunts from the top for a few seconds
/// ("treed_squirrel") and comes down again. It has no collision: it moves by setting its own
/// position and cannot be touched. Its nose is its local +z; climbing, its body turns nose-up
/// while its cry stays upright above it.
class Squirrel : public engine::Node3D, public BarkReactor {
  public:
    static constexpr float WANDER_SPEED = 2.0f;   ///< m/s
    static constexpr float FLEE_SPEED = 7.5f;     ///< m/s to the tree
    static constexpr float CLIMB_SPEED = 5.0f;    ///< m/s up
    static constexpr float DESCEND_SPEED = 3.0f;  ///< m/s down
    /// m it climbs to: just under the leaves, which come down to 2.1 m by the trunk.
    static constexpr float TREE_TOP = 1.8f;
    static constexpr float TAUNT_TIME = 5.0f;   ///< s at the top
    static constexpr float SCARE_RANGE = 3.5f;  ///< m: player 1's pet this close scares it
    static constexpr float TREE_FOOT = 0.4f;    ///< m from the trunk's centre where it climbs

    Squirrel();
    ~Squirrel() override;

    /// Keeps the trees (at least one) and builds the look; call before it enters the tree.
    void setup(const std::vector<glm::vec3>& tree_positions);

    /// Tree positions on the ground.
    std::vector<glm::vec3> trees;
    /// "wander", "flee", "climb", "taunt" or "descend".
    std::string state = "wander";
    /// Where it scampers to.
    glm::vec3 wander_target{0.0f};
    /// The tree it flees to.
    glm::vec3 flee_tree{0.0f};
    /// Counts down every physics frame (s).
    float timer = 0.0f;
    /// Its cry above it, the body (which pitches nose-up to climb) and the swinging tail pivot.
    engine::Ref<engine::Label3D> label;
    engine::Ref<engine::Node3D> visual;
    engine::Ref<engine::Node3D> tail;

    /// Any bark that reaches it sends it up a tree, whatever the strength (while wandering).
    void on_bark(float strength, glm::vec3 origin, engine::Node* from) override;
    /// The nearest of `trees` to `from` (3D; the earliest on ties).
    glm::vec3 nearest_tree(glm::vec3 from) const;
    /// Where it starts climbing `tree_at`: 0.4 m from the trunk toward `from`.
    static glm::vec3 tree_foot(glm::vec3 tree_at, glm::vec3 from);

  protected:
    void physics_process(double dt) override;

  private:
    void build_look();
    void pick_target();
    void flee();
    /// One step toward `p` on the ground plane at `speed`; true once within reach.
    bool step_toward(glm::vec3 p, float speed, float dt, float reach);
    double ms() const;
};

}  // namespace grivvy
