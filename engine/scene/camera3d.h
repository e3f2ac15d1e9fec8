#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/scene/frustum.h"
#include "engine/scene/node3d.h"

namespace engine {

class Viewport;

/// A perspective camera looking along its -Z axis. It renders into the viewport it belongs to
/// (`viewport_of`) while it is that viewport's current camera. Screen positions are pixels of
/// the viewport's size, from the top-left corner, y down; the forms without a size use this
/// camera's viewport (1280 x 720 outside a tree).
class Camera3D : public Node3D {
  public:
    explicit Camera3D(std::string name = "Camera3D") : Node3D(std::move(name)) {}
    ~Camera3D() override;

    /// Vertical field of view in degrees (1..179).
    float fov() const { return fov_; }
    void set_fov(float degrees);
    /// Nearest and furthest distances drawn (metres).
    float near() const { return near_; }
    void set_near(float d);
    float far() const { return far_; }
    void set_far(float d);

    // ---- current camera of its viewport ----
    /// Outside a tree: whether it will become current on entering one.
    bool is_current() const;
    /// Becomes its viewport's current camera (now, or when it enters a tree).
    void make_current();
    /// Stops being current; the viewport's earliest other camera takes over when `enable_next`.
    void clear_current(bool enable_next = true);
    void set_current(bool on) { on ? make_current() : clear_current(); }
    /// The viewport it belongs to (null outside a tree).
    Viewport* viewport() const { return viewport_; }

    // ---- matrices (OpenGL conventions) ----
    glm::mat4 projection(float aspect) const;
    /// World to camera space (the inverse of the unscaled global transform).
    glm::mat4 view() const;
    Frustum frustum(float aspect) const;

    // ---- screen helpers ----
    /// The pixel where a world point appears (meaningless when it is behind the camera).
    glm::vec2 unproject_position(glm::vec3 world, glm::vec2 viewport_size) const;
    glm::vec2 unproject_position(glm::vec3 world) const;
    /// The world point under a pixel at `depth` metres in front of the camera's plane.
    glm::vec3 project_position(glm::vec2 screen, float depth, glm::vec2 viewport_size) const;
    glm::vec3 project_position(glm::vec2 screen, float depth) const;
    /// Where a ray through a pixel starts and its unit direction.
    glm::vec3 project_ray_origin(glm::vec2 screen) const;
    glm::vec3 project_ray_normal(glm::vec2 screen, glm::vec2 viewport_size) const;
    glm::vec3 project_ray_normal(glm::vec2 screen) const;
    bool is_position_behind(glm::vec3 world) const;
    /// Inside the view volume at this camera's viewport's aspect.
    bool is_position_in_frustum(glm::vec3 world) const;

  protected:
    void register_in_tree() override;
    void unregister_from_tree() override;

  private:
    friend class Viewport;
    glm::vec2 screen_size() const;
    Transform3D eye() const { return global_transform().orthonormalized(); }

    float fov_ = 75.0f;
    float near_ = 0.05f;
    float far_ = 4000.0f;
    bool current_ = false;
    Viewport* viewport_ = nullptr;
};

}  // namespace engine
