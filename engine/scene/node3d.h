#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/scene/transform.h"

namespace engine {

/// A node with a place in 3D: a local transform (position, YXZ Euler rotation, scale) relative
/// to the nearest Node3D parent, and the global transform derived from it. A top-level node
/// ignores its parent's transform. Everything here works headless.
class Node3D : public Node {
  public:
    explicit Node3D(std::string name = "Node3D") : Node(std::move(name)) {}

    // ---- local ----
    glm::vec3 position() const { return position_; }
    void set_position(glm::vec3 p);
    /// Euler angles in radians, YXZ order.
    glm::vec3 rotation() const { return rotation_; }
    void set_rotation(glm::vec3 euler_yxz);
    glm::vec3 scale() const { return scale_; }
    void set_scale(glm::vec3 s);
    glm::quat quaternion() const;
    void set_quaternion(const glm::quat& q);
    glm::mat3 basis() const;
    void set_basis(const glm::mat3& b);
    Transform3D transform() const;
    void set_transform(const Transform3D& t);

    // ---- global ----
    const Transform3D& global_transform() const;
    void set_global_transform(const Transform3D& t);
    glm::vec3 global_position() const { return global_transform().origin; }
    void set_global_position(glm::vec3 p);
    glm::vec3 global_rotation() const;
    void set_global_rotation(glm::vec3 euler_yxz);
    /// Local helpers in parent space.
    void translate(glm::vec3 offset) { set_position(position_ + offset); }
    void rotate_y(float angle) { set_rotation(rotation_ + glm::vec3(0, angle, 0)); }
    /// Turns the node so that its -Z axis faces `target` (global); nothing when they coincide.
    void look_at(glm::vec3 target, glm::vec3 up = {0, 1, 0});
    /// The point in this node's local space / in global space.
    glm::vec3 to_local(glm::vec3 global_point) const;
    glm::vec3 to_global(glm::vec3 local_point) const;

    // ---- flags ----
    bool top_level() const { return top_level_; }
    /// A top-level node keeps its global transform and no longer follows its parent.
    void set_top_level(bool on);
    bool visible() const { return visible_; }
    void set_visible(bool v) { visible_ = v; }
    void show() { visible_ = true; }
    void hide() { visible_ = false; }
    /// Visible itself and every Node3D ancestor visible.
    bool is_visible_in_tree() const;
    /// Calls `global_transform_changed` whenever the global transform changes.
    void set_notify_transform(bool on) { notify_transform_ = on; }

    /// The nearest ancestor that is a Node3D (null for a top-level node).
    Node3D* parent_3d() const;

    /// Moves the node under `new_parent`, keeping its global transform.
    void reparent(Node* new_parent) override;

  protected:
    /// Called (when asked for) after the global transform changed, also through an ancestor.
    virtual void global_transform_changed() {}
    void register_in_tree() override { mark_dirty(); }

  private:
    void mark_dirty();
    void apply_local(const Transform3D& t);

    glm::vec3 position_{0.0f};
    glm::vec3 rotation_{0.0f};
    glm::vec3 scale_{1.0f};
    mutable Transform3D global_;
    mutable bool global_dirty_ = true;
    bool top_level_ = false;
    bool visible_ = true;
    bool notify_transform_ = false;
};

}  // namespace engine
