#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/shape.h"
#include "engine/scene/node3d.h"

namespace engine {

/// A camera boom: every frame it casts its shape (or a ray when it has none) from its origin
/// along its own +Z axis by `spring_length`, and places its Node3D children on that axis at the
/// distance where the cast hit, less `margin` (the full length when nothing is in the way).
/// The children keep their own orientation.
class SpringArm3D : public Node3D {
  public:
    explicit SpringArm3D(std::string name = "SpringArm3D") : Node3D(std::move(name)) {}

    /// Length of the arm when nothing is in the way (m).
    float spring_length() const { return spring_length_; }
    void set_spring_length(float length) { spring_length_ = length > 0.0f ? length : 0.0f; }
    /// Gap kept in front of what the arm hits (m).
    float margin() const { return margin_; }
    void set_margin(float margin) { margin_ = margin > 0.0f ? margin : 0.0f; }
    /// Layers the arm collides with (bit set).
    uint32_t collision_mask() const { return mask_; }
    void set_collision_mask(uint32_t mask) { mask_ = mask; }
    /// A convex shape to cast; none casts a ray.
    const std::shared_ptr<Shape3D>& shape() const { return shape_; }
    void set_shape(std::shared_ptr<Shape3D> shape) { shape_ = std::move(shape); }
    void add_excluded_object(Node* body);
    void remove_excluded_object(Node* body);
    void clear_excluded_objects() { excluded_.clear(); }

    /// The arm's length after the last update (m).
    float hit_length() const { return hit_length_; }
    /// Casts now and places the children (done every frame by itself).
    void update_arm();

  protected:
    void process(double dt) override { update_arm(); }

  private:
    float spring_length_ = 1.0f;
    float margin_ = 0.01f;
    uint32_t mask_ = 1;
    std::shared_ptr<Shape3D> shape_;
    std::vector<Ref<Node>> excluded_;
    float hit_length_ = 0.0f;
};

}  // namespace engine
