#pragma once
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/core/node.h"
#include "engine/scene/transform.h"
#include "game/pawn/pet_pawn.h"

namespace engine {
class CollisionShape3D;
class Joint3D;
class Node3D;
class RigidBody3D;
}  // namespace engine

namespace grivvy {

/// The play-dead verb: turns the pet into a ragdoll of jointed boxes (torso, head, four legs,
/// tail) that carries its plush look, and stands it up again. The ragdoll is also how other
/// pets' barks and pounces knock a pet over and how a tired pet naps. Its bodies and joints
/// live in the world beside the pet but belong to this component: getting up, or the pet
/// leaving the tree, removes them. A child of its pet, found with `get_component("play_dead")`.
class PlayDead : public engine::Node, public PlayDeadHooks {
  public:
    /// The ragdoll lasts at least this long before a player can get up (s).
    static constexpr float MIN_FLOP_TIME = 0.35f;
    /// During a nap with more time left than this, input does not get the pet up (s).
    static constexpr float NAP_WAKE_WINDOW = 3.0f;
    /// Getting up over nothing to stand on puts the pet's origin this far below the height its
    /// body centre has when standing (m).
    static constexpr float STAND_BELOW_CENTRE = 0.25f;
    /// How far below the torso's centre height the floor is looked for (m).
    static constexpr float FLOOR_SEARCH = 0.6f;
    /// A torso that moved less than SETTLE_DRIFT (m) and turned less than SETTLE_TURN (rad) over
    /// SETTLE_TIME (s) has come to rest: the whole ragdoll is put to sleep.
    static constexpr float SETTLE_TIME = 1.0f, SETTLE_DRIFT = 0.05f, SETTLE_TURN = 0.1f;
    /// The hold on the pet's lock while flopped.
    static constexpr const char* LOCK = "play_dead";

    PlayDead();
    ~PlayDead() override;

    /// The pet (the parent), set when the component enters the tree.
    engine::Ref<PetPawn> pawn;

    // PlayDeadHooks
    void flop(float extra_spin = 1.0f) override;
    engine::RigidBody3D* ragdoll() const override { return ragdoll_.get(); }
    void recover() override;

    /// The ragdoll's bodies: torso, head, legs, tail (empty while standing).
    const std::vector<engine::Ref<engine::RigidBody3D>>& parts() const { return parts_; }
    /// The joints between them.
    const std::vector<engine::Ref<engine::Joint3D>>& joints() const { return joints_; }
    /// Time since the flop (s).
    float flop_time() const { return flop_t_; }

  protected:
    void enter_tree() override;
    void exit_tree() override;
    void physics_process(double dt) override;

  private:
    /// A visual node moved into the ragdoll, and where it came from.
    struct Moved {
        engine::Ref<engine::Node3D> node;
        engine::Ref<engine::Node> parent;
        engine::Transform3D local;
        int index = 0;
    };

    bool wants_up() const;
    engine::RigidBody3D* make_part(const char* name, float mass, glm::vec3 box,
                                   const engine::Transform3D& at, uint32_t mask);
    void carry(engine::Node3D* node, engine::Node& into);
    void join(engine::Joint3D* joint, engine::RigidBody3D& limb, const engine::Transform3D& at);
    void build_limbs(float G, float H);
    void spin_torso(float extra_spin);
    void settle(float dt);
    void stand_up();
    void give_back_look(bool detach_visual);
    void take_apart();
    void on_torso_hit(engine::Node* body);

    engine::Ref<engine::RigidBody3D> ragdoll_;
    std::vector<engine::Ref<engine::RigidBody3D>> parts_;
    std::vector<engine::Ref<engine::Joint3D>> joints_;
    std::vector<Moved> moved_;
    std::vector<engine::Ref<engine::CollisionShape3D>> disabled_;
    bool flopped_ = false;
    float flop_t_ = 0.0f;
    float torso_speed_ = 0.0f;         // before the last physics step (m/s)
    float settle_t_ = 0.0f;            // time into the current settling window (s)
    engine::Transform3D settle_from_;  // the torso at the window's start
    /// The look of a pet that left the tree while flopped, until it comes back.
    std::unique_ptr<engine::Node> held_visual_;
    int held_visual_index_ = 0;
};

}  // namespace grivvy
