#pragma once
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/physics/shape.h"
#include "engine/scene/node3d.h"

namespace engine {

class PhysicsWorld;
struct BodyImpl;

/// What kind of simulated object a body node stands for.
enum class BodyKind { Static, Rigid, Character, Area };

/// One collision shape of a body: a direct child of a StaticBody3D, RigidBody3D,
/// CharacterBody3D or Area3D, placed by its own local transform (scale is ignored). The body
/// collects the shapes of its direct children in child order and rebuilds itself whenever one
/// enters, leaves, is switched on or off, moves or gets another shape.
class CollisionShape3D : public Node3D {
  public:
    explicit CollisionShape3D(std::shared_ptr<Shape3D> shape = nullptr,
                              std::string name = "CollisionShape3D");

    const std::shared_ptr<Shape3D>& shape() const { return shape_; }
    void set_shape(std::shared_ptr<Shape3D> shape);
    /// A disabled shape takes no part in collisions; a body without enabled shapes leaves the
    /// simulation (areas report it gone).
    bool disabled() const { return disabled_; }
    void set_disabled(bool disabled);

  protected:
    void register_in_tree() override;
    void unregister_from_tree() override;
    void global_transform_changed() override;

  private:
    void tell_body(bool leaving);

    std::shared_ptr<Shape3D> shape_;
    bool disabled_ = false;
    glm::vec3 seen_position_{0.0f}, seen_rotation_{0.0f};
};

/// The common part of every physics node: collision layer and mask, membership in the tree's
/// PhysicsWorld (joined on entering the tree, left on exiting it) and the shapes of the
/// CollisionShape3D children. Layers and masks are bit sets (layer 1 is bit value 1, layer 2
/// is 2, layer 3 is 4, ...). Two bodies collide when either one's mask holds the other's layer.
class CollisionObject3D : public Node3D {
  public:
    ~CollisionObject3D() override;

    BodyKind body_kind() const;
    uint32_t collision_layer() const;
    void set_collision_layer(uint32_t layer);
    uint32_t collision_mask() const;
    void set_collision_mask(uint32_t mask);
    /// The world of the tree the body is in, or null outside a tree.
    PhysicsWorld* world() const;
    /// In a tree with at least one enabled shape: the body takes part in the simulation.
    bool in_simulation() const;

    /// Called by CollisionShape3D children when they change; `leaving` is a child on its way out.
    void shapes_changed(const CollisionShape3D* leaving = nullptr);
    /// The backend state (used inside the physics module).
    BodyImpl& impl() const { return *impl_; }

  protected:
    CollisionObject3D(BodyKind kind, std::string name);
    void register_in_tree() override;
    void unregister_from_tree() override;
    void global_transform_changed() override;

  private:
    std::unique_ptr<BodyImpl> impl_;
};

/// A body that other bodies bump into: static, rigid or character. Adds the surface material
/// and collision exceptions.
class PhysicsBody3D : public CollisionObject3D {
  public:
    /// Friction of the surface, 0 (ice) to 1 and more; two surfaces use the smaller value.
    float friction() const;
    void set_friction(float friction);
    /// Bounciness 0..1; two surfaces use the sum, at most 1.
    float bounce() const;
    void set_bounce(float bounce);

    /// Stops this body and `other` from colliding. Exceptions are counted, so two owners can
    /// each hold one for the same pair: the pair collides again once both removed theirs.
    void add_collision_exception_with(Node* other);
    void remove_collision_exception_with(Node* other);
    bool has_collision_exception_with(const Node* other) const;

  protected:
    using CollisionObject3D::CollisionObject3D;
};

/// An immovable body (ground, walls, fences, structures). Moving its node teleports it.
class StaticBody3D : public PhysicsBody3D {
  public:
    explicit StaticBody3D(std::string name = "StaticBody3D");
};

/// A simulated body moved by gravity, contacts, impulses and forces. After each physics step
/// its node takes the simulated transform. Frozen, it turns kinematic: it follows its node's
/// transform and pushes what it meets, but is pushed by nothing.
class RigidBody3D : public PhysicsBody3D {
  public:
    static constexpr float DEFAULT_LINEAR_DAMP = 0.1f;
    static constexpr float DEFAULT_ANGULAR_DAMP = 0.1f;

    explicit RigidBody3D(std::string name = "RigidBody3D");

    /// Mass (kg), at least 0.001.
    float mass() const;
    void set_mass(float kg);
    /// Principal moments of inertia (kg m^2) about the body's own axes. An axis left at zero
    /// (the default) takes its moment from the shapes and the mass; a thin body pulled at
    /// points off its centre turns more calmly with larger ones.
    glm::vec3 inertia() const;
    void set_inertia(glm::vec3 moments);
    /// Share of the linear speed lost per second (1/s).
    float linear_damp() const;
    void set_linear_damp(float per_second);
    /// Share of the spin lost per second (1/s).
    float angular_damp() const;
    void set_angular_damp(float per_second);
    /// Continuous collision detection: fast, small bodies do not tunnel through thin walls.
    bool continuous_cd() const;
    void set_continuous_cd(bool on);
    /// Whether the body may fall asleep when it comes to rest (on by default).
    bool can_sleep() const;
    void set_can_sleep(bool on);
    bool is_sleeping() const;
    void set_sleeping(bool sleeping);

    /// Frozen as a kinematic body: moved only by setting its node's transform.
    bool frozen() const;
    void set_frozen(bool frozen);

    /// Velocity of the origin (m/s) and spin (rad/s), both in world space.
    glm::vec3 linear_velocity() const;
    void set_linear_velocity(glm::vec3 v);
    glm::vec3 angular_velocity() const;
    void set_angular_velocity(glm::vec3 w);

    /// Impulses (N s) change the velocity at once; `offset` is the point of application
    /// relative to the body's origin, in world orientation. A frozen body ignores them.
    void apply_central_impulse(glm::vec3 impulse);
    void apply_impulse(glm::vec3 impulse, glm::vec3 offset);
    void apply_torque_impulse(glm::vec3 impulse);
    /// Forces (N) act during the next physics step only; call every frame for a lasting push.
    void apply_central_force(glm::vec3 force);
    void apply_force(glm::vec3 force, glm::vec3 offset);
    void apply_torque(glm::vec3 torque);

    /// Contact reports: with the monitor on, the bodies touching this one after each step (at
    /// most `max_contacts_reported` of them, those already reported first) and signals when a
    /// body starts and stops touching it.
    bool contact_monitor() const;
    void set_contact_monitor(bool on);
    int max_contacts_reported() const;
    void set_max_contacts_reported(int count);
    std::vector<Node*> colliding_bodies() const;

    Signal<Node*> body_entered;
    Signal<Node*> body_exited;
};

/// One collision of a character's movement: what was hit, where, and the surface normal there.
struct SlideCollision {
    Ref<Node> collider;
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
};

/// The first collision of `move_and_collide`, with the part of the motion made and the rest.
struct KinematicCollision {
    Ref<Node> collider;
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec3 travel{0.0f};
    glm::vec3 remainder{0.0f};
};

/// A body moved by its own code, for pets and people: `move_and_slide` sweeps its shapes
/// through the world by `velocity`, slides along what it meets and tells whether it stands on
/// the floor. It is not simulated: it pushes nothing by itself (callers push with impulses),
/// while rigid bodies that fall on it rest on it as on a wall.
class CharacterBody3D : public PhysicsBody3D {
  public:
    explicit CharacterBody3D(std::string name = "CharacterBody3D");

    /// The movement velocity (m/s), read and written by `move_and_slide`.
    glm::vec3 velocity{0.0f};
    /// The up direction that tells floors from walls and ceilings (unit).
    glm::vec3 up_direction{0.0f, 1.0f, 0.0f};
    /// Steepest surface that still counts as floor (rad).
    float floor_max_angle = math::deg_to_rad(45.0f);
    /// How far down the body follows the floor after a move that left it (m); only while it
    /// stood on the floor before the move and is not moving up.
    float floor_snap_length = 0.1f;
    /// Most slides per move.
    int max_slides = 4;
    /// Gap kept to what the body stops at (m).
    float safe_margin = 0.001f;

    /// Moves by `velocity` x the physics step, sliding along walls and floors; `velocity`
    /// loses the parts that pointed into what was hit. Returns whether anything was hit.
    bool move_and_slide();
    /// Moves by `motion` until the first collision (no sliding); with `test_only` the body
    /// stays. Returns the collision, or nothing when the whole motion was free.
    std::optional<KinematicCollision> move_and_collide(glm::vec3 motion, bool test_only = false);

    bool is_on_floor() const { return on_floor_; }
    bool is_on_wall() const { return on_wall_; }
    bool is_on_ceiling() const { return on_ceiling_; }
    /// Normal of the floor stood on after the last move (zero off the floor).
    glm::vec3 floor_normal() const { return floor_normal_; }
    glm::vec3 wall_normal() const { return wall_normal_; }
    /// The collisions of the last `move_and_slide`, in the order met.
    const std::vector<SlideCollision>& slide_collisions() const { return collisions_; }
    /// The displacement the last move made.
    glm::vec3 last_motion() const { return last_motion_; }

  private:
    bool on_floor_ = false, on_wall_ = false, on_ceiling_ = false;
    glm::vec3 floor_normal_{0.0f}, wall_normal_{0.0f}, last_motion_{0.0f};
    std::vector<SlideCollision> collisions_;
};

/// A trigger volume: it reports bodies (and other areas) entering and leaving its shapes, once
/// per body however many shapes overlap, also when a body inside is freed, leaves the tree or
/// has its shapes switched off. It detects what its own mask holds; with `monitorable` off
/// other areas do not see it. Areas never block anything.
class Area3D : public CollisionObject3D {
  public:
    explicit Area3D(std::string name = "Area3D");

    /// Whether it reports what enters it (switching off reports everything inside as gone).
    bool monitoring() const;
    void set_monitoring(bool on);
    /// Whether other areas can detect it.
    bool monitorable() const;
    void set_monitorable(bool on);

    /// What is inside after the last physics step, in the order it entered.
    std::vector<Node*> overlapping_bodies() const;
    std::vector<Node*> overlapping_areas() const;
    bool overlaps_body(const Node* body) const;
    bool has_overlapping_bodies() const;

    Signal<Node*> body_entered;
    Signal<Node*> body_exited;
    Signal<Node*> area_entered;
    Signal<Node*> area_exited;
};

}  // namespace engine
