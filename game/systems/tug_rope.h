#pragma once
#include <glm/vec3.hpp>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/physics/bodies.h"
#include "engine/scene/node3d.h"
#include "game/world/world_hooks.h"

namespace engine {
class CapsuleShape3D;
class Joint3D;
class Label3D;
class Mesh;
class MeshInstance3D;
class StandardMaterial3D;
}  // namespace engine

namespace grivvy {

class Backyard;
class PetPawn;
class Prop;

/// The tug rope: a physics rope with a handle at each end lying on the lawn. Two pets that
/// bite one end each play tug of war: the one that pulls harder drags the other, and a verdict
/// picks a winner, who celebrates, while the loser flops over and asks to play again. A pet
/// alone finds one end tied to a stake and can tug until the stake pops out. It watches the
/// handles every physics frame; nothing of it is saved.
class TugRope : public engine::Node3D, public AttachesToWorld {
  public:
    /// Item id of the two handles (heavier than any carry limit: pets drag them).
    static constexpr std::string_view HANDLE_ID = "rope_handle";
    /// Where handle A lies; the rope runs from there along +x.
    static constexpr glm::vec3 ORIGIN{3.0f, 0.25f, 8.2f};
    /// Rope segments between the handles.
    static constexpr int SEGMENTS = 8;
    static constexpr float SEG_LEN = 0.4f;     ///< length of a segment (m)
    static constexpr float SEG_MASS = 0.5f;    ///< mass of a segment (kg)
    static constexpr float MAX_SPEED = 25.0f;  ///< speed cap of every rope body (m/s)
    static constexpr float MAX_SPIN = 40.0f;   ///< spin cap of every rope body (rad/s)
    /// Drag speed of the weaker pet at full effort difference (m/s).
    static constexpr float PULL_SPEED = 3.0f;
    /// Mouth-to-handle distance from which a stretched rope is judged (m).
    static constexpr float WIN_STRAIN = 1.5f;
    /// Ground lost toward the other pet that loses a tug (m).
    static constexpr float WIN_PULLED = 2.0f;
    /// Pulling time that frees the staked end (s).
    static constexpr float STAKE_TIME = 2.5f;

    TugRope();
    ~TugRope() override;

    void attach(Backyard& world) override;

    engine::Ref<Backyard> world;
    /// The two handles: A first, B second.
    std::vector<engine::Ref<Prop>> handles;
    /// The segment bodies, from handle A to handle B.
    std::vector<engine::Ref<engine::RigidBody3D>> segments;
    /// The rope's laid-out length from handle A to handle B (m).
    float span = 0.0f;
    /// Handle B is pinned to its stake.
    bool tied = false;
    /// The pet that won the last tug.
    engine::Ref<PetPawn> last_winner;
    /// "TUG!" above the middle of the rope while pets tug.
    engine::Ref<engine::Label3D> label;

    /// Frees the rope and lays a new one at ORIGIN, tied to its stake when at most one pet
    /// plays.
    void build_rope();
    /// The segments, then the handles (live ones only).
    std::vector<engine::RigidBody3D*> _bodies() const;
    /// Ends a tug with a winner and a loser.
    void _resolve(PetPawn& winner, PetPawn& loser);

    // ---- tug state (read by checks and tests) ----
    std::vector<engine::Ref<PetPawn>> _tug_pawns;  ///< [holder of A, holder of B], or empty
    float _tug_t = 0.0f;                           ///< since the tug started (s)
    std::vector<glm::vec3> _tug_start;             ///< the pets' positions at its start
    float _cooldown = 0.0f;                        ///< before another verdict (s)
    float _stake_t = 0.0f;                         ///< stake pulling time (s)
    float _retie_t = 0.0f;                         ///< idle time before a re-tie (s)
    float _grr_t = 0.0f;                           ///< to the next growl (s)

    /// How hard a pet pulls away from `point`: 0..1 (0 while locked or not steering).
    static float effort(const PetPawn& pet, glm::vec3 point);
    /// Ground a tugging pet (0 = on A, 1 = on B) lost toward the other since the tug began (m).
    float _pulled(int which) const;
    /// The verdict on a running tug from the ground lost, the efforts and the strains of the
    /// pets on A and B: the loser (0 on A, 1 on B), or -1 while undecided; `coin` settles a
    /// tug even in effort and ground.
    static int _verdict(float pa, float pb, float ea, float eb, float sa, float sb, bool coin);
    /// The stake and its pin, while they stand.
    engine::Node3D* stake() const;
    engine::Joint3D* stake_joint() const;

  protected:
    void physics_process(double dt) override;

  private:
    void free_rope();
    void lay_rope();
    void tie();
    /// Takes the stake away (without a pop), or knocks it askew and lets handle B go (a pop).
    void untie(bool pop);
    Prop* make_handle(glm::vec3 at);
    engine::RigidBody3D* make_segment(int i, glm::vec3 at);
    void pin(engine::RigidBody3D& a, engine::RigidBody3D* b, glm::vec3 at);

    void ignore_pets();
    bool rope_missing() const;
    bool rope_out_of_bounds() const;
    void cap_speeds();
    PetPawn* holder(const Prop* handle) const;
    float strain(const PetPawn& pet, const Prop* handle) const;
    int pet_count() const;

    void tug(PetPawn& a, PetPawn& b, float dt);
    void start_tug(PetPawn& a, PetPawn& b);
    void judge_broken();
    void end_tug();
    void solo(PetPawn* p, float dt);
    void pop_stake(PetPawn& p);
    void shake_inner(float strength);
    void place_label();

    std::vector<engine::Ref<engine::Joint3D>> joints_;
    /// The pets that pass through the segments of this rope.
    std::vector<engine::Ref<PetPawn>> ignored_;
    engine::Ref<engine::Joint3D> stake_joint_;
    engine::Ref<engine::MeshInstance3D> stake_;
    std::shared_ptr<engine::Mesh> seg_mesh_;
    std::shared_ptr<engine::CapsuleShape3D> seg_shape_;
    std::shared_ptr<engine::StandardMaterial3D> seg_material_;
    std::shared_ptr<engine::Mesh> stake_mesh_;
};

}  // namespace grivvy
