/*
 * Gives a camera its matrices, converts between pixels and world points, and keeps its viewport
 * told of whether it is current. Inside a tree the viewport decides which camera is current;
 * `current_` records the wish while there is no viewport. The matrices and screen helpers take the
 * camera's pose from `eye()`, so a scaled node does not distort the picture.
 */
#include "engine/scene/camera3d.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/math.h"
#include "engine/scene/viewport.h"

namespace engine {

Camera3D::~Camera3D() {
    if (viewport_) viewport_->remove_camera(this);
}

// Values that are not finite are ignored and the old angle stays. The limits keep the tangent of
// half the angle finite and above 0.
void Camera3D::set_fov(float degrees) {
    if (std::isfinite(degrees)) fov_ = std::clamp(degrees, 1.0f, 179.0f);
}

void Camera3D::set_near(float d) {
    if (std::isfinite(d)) near_ = std::max(d, 0.001f);
}

void Camera3D::set_far(float d) {
    if (std::isfinite(d)) far_ = std::max(d, 0.002f);
}

bool Camera3D::is_current() const { return viewport_ ? viewport_->camera() == this : current_; }

void Camera3D::make_current() {
    current_ = true;
    if (viewport_) viewport_->set_current(this);
}

// The viewport is left alone when another camera is current; only this camera's own wish is
// dropped.
void Camera3D::clear_current(bool enable_next) {
    current_ = false;
    if (!viewport_ || viewport_->camera() != this) return;
    if (enable_next)
        viewport_->current_to_next(this);
    else
        viewport_->set_current(nullptr);
}

void Camera3D::register_in_tree() {
    Node3D::register_in_tree();
    viewport_ = viewport_of(this);
    if (!viewport_) return;
    viewport_->add_camera(this);
    // The first camera to enter a viewport that has none becomes current without being asked to.
    if (current_ || !viewport_->camera()) make_current();
}

void Camera3D::unregister_from_tree() {
    // Keeps `current_`, so a camera moved to another viewport is current there too.
    bool was_current = is_current();
    // `is_current` asks the viewport while there is one, so its answer had to be taken before this
    // removal.
    if (viewport_) viewport_->remove_camera(this);
    viewport_ = nullptr;
    current_ = was_current;
}

glm::mat4 Camera3D::projection(float aspect) const {
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 16.0f / 9.0f;
    // Near and far are set independently, so their order is settled here: near 10 and far 5 draw
    // up to 20.
    return glm::perspective(math::deg_to_rad(fov_), aspect, near_, std::max(far_, near_ * 2));
}

glm::mat4 Camera3D::view() const { return eye().affine_inverse().to_mat4(); }

Frustum Camera3D::frustum(float aspect) const {
    return Frustum::from_matrix(projection(aspect) * view());
}

glm::vec2 Camera3D::screen_size() const {
    return glm::vec2(viewport_ ? viewport_->size() : Viewport::DEFAULT_SIZE);
}

glm::vec2 Camera3D::unproject_position(glm::vec3 world, glm::vec2 size) const {
    glm::vec4 clip = projection(size.x / size.y) * view() * glm::vec4(world, 1.0f);
    // Keeps points on the camera's plane, where w is 0, from dividing by zero.
    float w = std::abs(clip.w) > 1e-9f ? clip.w : 1e-9f;
    glm::vec2 ndc(clip.x / w, clip.y / w);
    // The centre (0, 0) lands on (640, 360) at 1280 x 720; y is flipped because pixels count
    // downwards.
    return {(ndc.x + 1.0f) * 0.5f * size.x, (1.0f - ndc.y) * 0.5f * size.y};
}

glm::vec2 Camera3D::unproject_position(glm::vec3 world) const {
    return unproject_position(world, screen_size());
}

// The camera-space direction through a pixel, scaled so that its z is -1.
static glm::vec3 camera_ray(glm::vec2 screen, glm::vec2 size, float fov_deg) {
    // At 90 degrees t is 1, so the middle of the right edge at 1280 x 720 gives about (1.78, 0,
    // -1). With z at -1, multiplying by a depth yields a point that far from the camera's plane,
    // not that far along the ray.
    float t = std::tan(math::deg_to_rad(fov_deg) * 0.5f);
    float aspect = size.x / size.y;
    float nx = screen.x / size.x * 2.0f - 1.0f, ny = 1.0f - screen.y / size.y * 2.0f;
    return {nx * t * aspect, ny * t, -1.0f};
}

glm::vec3 Camera3D::project_position(glm::vec2 screen, float depth, glm::vec2 size) const {
    return eye().xform(camera_ray(screen, size, fov_) * depth);
}

glm::vec3 Camera3D::project_position(glm::vec2 screen, float depth) const {
    return project_position(screen, depth, screen_size());
}

// In a perspective view the rays of all pixels start at the camera, so the pixel does not matter.
glm::vec3 Camera3D::project_ray_origin(glm::vec2) const { return global_position(); }

glm::vec3 Camera3D::project_ray_normal(glm::vec2 screen, glm::vec2 size) const {
    return math::safe_normalize(eye().basis * camera_ray(screen, size, fov_));
}

glm::vec3 Camera3D::project_ray_normal(glm::vec2 screen) const {
    return project_ray_normal(screen, screen_size());
}

bool Camera3D::is_position_behind(glm::vec3 world) const {
    Transform3D e = eye();
    return glm::dot(world - e.origin, e.forward()) < 0.0f;
}

bool Camera3D::is_position_in_frustum(glm::vec3 world) const {
    glm::vec2 s = screen_size();
    return frustum(s.x / s.y).has_point(world);
}

}  // namespace engine
