#pragma once
#include <glm/vec3.hpp>
#include <vector>

#include "engine/physics/bodies.h"
#include "game/core/hooks.h"

namespace grivvy {

/// A water volume (the paddling pool): a trigger box that counts the pets inside it in their
/// `in_water`, soaks them, floats the rigid bodies of "floats" and splashes when something
/// comes in fast. Group "water"; it sits on no layer and watches props and pets.
class Water : public engine::Area3D, public WaterSurface {
  public:
    static constexpr glm::vec3 DEFAULT_SIZE{4.0f, 0.6f, 3.0f};
    /// Falling faster than this (m/s, downward) or moving faster than the other splashes.
    static constexpr float SPLASH_FALL_SPEED = 2.0f;
    static constexpr float SPLASH_SPEED = 5.0f;
    /// Buoyancy grows over this much immersion (m) to this many times the weight.
    static constexpr float FLOAT_DEPTH = 0.3f;
    static constexpr float FLOAT_LIFT = 1.6f;
    static constexpr float WATER_DRAG = 1.5f;  ///< per second, times the mass
    static constexpr float GRAVITY = 9.8f;

    Water();
    ~Water() override;

    /// Sets the box's size; call before it enters the tree.
    void setup(glm::vec3 pool_size);
    glm::vec3 size() const { return size_; }
    /// The world height of the surface: the centre's y plus half the height.
    float surface_y() const override;

    /// What came in and went out (the area's signals call these).
    void on_body_entered(engine::Node* body);
    void on_body_exited(engine::Node* body);
    /// The bodies inside now, in the order they came in.
    const std::vector<engine::Ref<engine::Node>>& inside() const { return inside_; }

  protected:
    void enter_tree() override;
    void exit_tree() override;
    void physics_process(double dt) override;

  private:
    void build();
    void splash(engine::Node* body);

    glm::vec3 size_ = DEFAULT_SIZE;
    std::vector<engine::Ref<engine::Node>> inside_;
    bool built_ = false;
};

}  // namespace grivvy
