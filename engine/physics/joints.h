#pragma once
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/scene/node3d.h"

namespace engine {

struct JointImpl;

/// A constraint between two bodies, placed by its own node: `node_a` must be a RigidBody3D;
/// `node_b` a RigidBody3D, a StaticBody3D, or none to hold `node_a` to the world where the joint
/// stands. The joint takes hold once it is in the tree and its bodies are simulated, using the
/// joint's global transform at that moment; it lets go when it leaves the tree or a body leaves
/// the simulation, and takes hold again when the body is back. A joint goes with either of its
/// bodies: once a body it was given is freed, the joint frees itself (at the end of the frame
/// of the next physics step), so nothing is left holding a body that is gone.
class Joint3D : public Node3D {
  public:
    ~Joint3D() override;

    Node* node_a() const { return node_a_.get(); }
    void set_node_a(Node* body);
    Node* node_b() const { return node_b_.get(); }
    void set_node_b(Node* body);
    /// The two bodies do not collide with each other while joined (on by default).
    bool exclude_nodes_from_collision() const { return exclude_; }
    void set_exclude_nodes_from_collision(bool on);
    /// Whether the joint holds its bodies now.
    bool is_active() const;
    /// Whether a second body was given.
    bool wants_node_b() const { return b_set_; }
    /// Whether a body it was given has been freed since (the joint then frees itself).
    bool lost_a_body() const { return (a_set_ && !node_a_) || (b_set_ && !node_b_); }

    JointImpl& impl() const { return *impl_; }

  protected:
    explicit Joint3D(std::string name);
    void register_in_tree() override;
    void unregister_from_tree() override;
    /// Makes the joint take hold again (after a change of its settings).
    void rebuild();

  private:
    Ref<Node> node_a_, node_b_;
    bool a_set_ = false;
    bool b_set_ = false;
    bool exclude_ = true;
    std::unique_ptr<JointImpl> impl_;
};

/// Holds one point of each body together (a ball joint without limits).
class PinJoint3D : public Joint3D {
  public:
    explicit PinJoint3D(std::string name = "PinJoint3D") : Joint3D(std::move(name)) {}
};

/// A ball joint with limits: the bodies twist about the joint's X axis by at most `twist_span`
/// either way and swing that axis away by at most `swing_span`.
class ConeTwistJoint3D : public Joint3D {
  public:
    explicit ConeTwistJoint3D(std::string name = "ConeTwistJoint3D") : Joint3D(std::move(name)) {}

    /// Largest swing of the twist axis (rad).
    float swing_span() const { return swing_span_; }
    void set_swing_span(float radians);
    /// Largest twist about the axis (rad).
    float twist_span() const { return twist_span_; }
    void set_twist_span(float radians);

  private:
    float swing_span_ = math::deg_to_rad(45.0f);
    float twist_span_ = math::deg_to_rad(180.0f);
};

}  // namespace engine
