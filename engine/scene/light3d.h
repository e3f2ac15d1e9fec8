#pragma once
#include "engine/core/color.h"
#include "engine/scene/node3d.h"

namespace engine {

class RenderWorld;

/// The base of the lights: colour, energy and shadows. A light shines along its -Z axis;
/// while in a tree it is listed in the tree's `RenderWorld`.
class Light3D : public Node3D {
  public:
    explicit Light3D(std::string name) : Node3D(std::move(name)) {}
    ~Light3D() override;

    Color color() const { return color_; }
    void set_color(Color c) { color_ = c; }
    /// Brightness factor (0 is off).
    float energy() const { return energy_; }
    void set_energy(float e) { energy_ = e; }
    bool shadow_enabled() const { return shadow_; }
    void set_shadow_enabled(bool on) { shadow_ = on; }
    /// Softness of the shadow's edge (1 is the renderer's default filter).
    float shadow_blur() const { return shadow_blur_; }
    void set_shadow_blur(float b) { shadow_blur_ = b; }
    /// The unit direction the light shines in, in world space.
    glm::vec3 direction() const;

  protected:
    void register_in_tree() override;
    void unregister_from_tree() override;

  private:
    Color color_ = colors::WHITE;
    float energy_ = 1.0f;
    bool shadow_ = false;
    float shadow_blur_ = 1.0f;
    RenderWorld* world_ = nullptr;
};

}  // namespace engine
