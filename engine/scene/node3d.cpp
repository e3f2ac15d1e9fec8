/*
 * Stores position, Euler rotation and scale, and derives the global transform from them on demand.
 * A local change flags the node and the Node3D children below it as dirty, and the next read
 * recomputes the cached value. Global setters convert back to the three local parts, so whatever
 * those cannot express, such as shear, is lost.
 */
#include "engine/scene/node3d.h"

namespace engine {

void Node3D::set_position(glm::vec3 p) {
    position_ = p;
    mark_dirty();
}

void Node3D::set_rotation(glm::vec3 euler_yxz) {
    rotation_ = euler_yxz;
    mark_dirty();
}

void Node3D::set_scale(glm::vec3 s) {
    scale_ = s;
    mark_dirty();
}

glm::quat Node3D::quaternion() const { return basis::to_quat(basis::from_euler(rotation_)); }

void Node3D::set_quaternion(const glm::quat& q) {
    // Rotation is stored as Euler angles, so the quaternion is converted and reading it back may
    // give the same turn with the opposite sign.
    set_rotation(basis::to_euler(basis::from_quat(q)));
}

glm::mat3 Node3D::basis() const { return basis::from_euler(rotation_) * basis::from_scale(scale_); }

void Node3D::set_basis(const glm::mat3& b) { apply_local(Transform3D(b, position_)); }

Transform3D Node3D::transform() const { return Transform3D(basis(), position_); }

void Node3D::set_transform(const Transform3D& t) { apply_local(t); }

void Node3D::apply_local(const Transform3D& t) {
    position_ = t.origin;
    scale_ = basis::scale_of(t.basis);
    rotation_ = basis::to_euler(t.basis);
    mark_dirty();
}

Node3D* Node3D::parent_3d() const {
    if (top_level_) return nullptr;
    return dynamic_cast<Node3D*>(parent());
}

const Transform3D& Node3D::global_transform() const {
    if (global_dirty_) {
        Node3D* p = parent_3d();
        // The parent's getter refreshes its own cache first, so reads are correct in whatever
        // order dirty nodes are asked.
        global_ = p ? p->global_transform() * transform() : transform();
        global_dirty_ = false;
    }
    return global_;
}

void Node3D::set_global_transform(const Transform3D& t) {
    Node3D* p = parent_3d();
    // Removes the parent's part: under an unrotated, unscaled parent at x = 10, a global x of 12
    // is stored as a local x of 2.
    apply_local(p ? p->global_transform().affine_inverse() * t : t);
}

void Node3D::set_global_position(glm::vec3 pos) {
    Transform3D t = global_transform();
    t.origin = pos;
    set_global_transform(t);
}

glm::vec3 Node3D::global_rotation() const { return basis::to_euler(global_transform().basis); }

void Node3D::set_global_rotation(glm::vec3 euler_yxz) {
    Transform3D t = global_transform();
    // The new basis replaces rotation and scale together, so the current global scale is taken out
    // first and put back.
    glm::vec3 s = basis::scale_of(t.basis);
    t.basis = basis::from_euler(euler_yxz) * basis::from_scale(s);
    set_global_transform(t);
}

void Node3D::look_at(glm::vec3 target, glm::vec3 up) {
    Transform3D t = global_transform();
    glm::vec3 dir = target - t.origin;
    // A target this close gives no usable direction, so the node keeps its orientation.
    if (glm::length(dir) < 1e-6f) return;
    set_global_transform(t.looking_at(target, up));
}

glm::vec3 Node3D::to_local(glm::vec3 p) const { return global_transform().xform_inv(p); }

glm::vec3 Node3D::to_global(glm::vec3 p) const { return global_transform().xform(p); }

void Node3D::set_top_level(bool on) {
    if (top_level_ == on) return;
    // Must be read before the flag flips, because the flag decides whether the parent's transform
    // counts.
    Transform3D g = global_transform();
    top_level_ = on;
    set_global_transform(g);
}

bool Node3D::is_visible_in_tree() const {
    for (const Node3D* n = this; n; n = dynamic_cast<const Node3D*>(n->parent())) {
        if (!n->visible_) return false;
        if (n->top_level_) {
            // A top-level node still hides with a hidden ancestor.
            for (Node* p = n->parent(); p; p = p->parent())
                if (auto* p3 = dynamic_cast<Node3D*>(p); p3 && !p3->visible_) return false;
            return true;
        }
    }
    return true;
}

void Node3D::reparent(Node* new_parent) {
    // Taken while the old parent still applies; afterwards it is written back relative to the new
    // one.
    Transform3D g = global_transform();
    Node::reparent(new_parent);
    set_global_transform(g);
}

void Node3D::mark_dirty() {
    // A clean node's subtree is clean too, but nodes that want notices must hear every change.
    global_dirty_ = true;
    // The dirty flag is already set, so a hook that reads this node's global transform gets the
    // new value.
    if (notify_transform_) global_transform_changed();
    for (auto& c : children())
        if (auto* c3 = dynamic_cast<Node3D*>(c.get()); c3 && !c3->top_level_) c3->mark_dirty();
}

}  // namespace engine
