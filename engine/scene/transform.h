#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

/// Rotation-and-scale basis helpers. Euler angles are in radians and applied in YXZ order
/// (yaw about Y, then pitch about X, then roll about Z), as the game's data and code use them.
namespace basis {
glm::mat3 from_euler(glm::vec3 euler_yxz);
/// The YXZ Euler angles of an orthonormal (or scaled) basis.
glm::vec3 to_euler(const glm::mat3& b);
glm::mat3 from_scale(glm::vec3 s);
/// The scale along each column.
glm::vec3 scale_of(const glm::mat3& b);
/// The basis with its columns made unit and perpendicular.
glm::mat3 orthonormalized(const glm::mat3& b);
/// A basis whose -Z looks along `direction` with `up` as close to +Y as possible; identity for
/// a zero direction.
glm::mat3 looking_at(glm::vec3 direction, glm::vec3 up = {0, 1, 0});
glm::quat to_quat(const glm::mat3& b);
glm::mat3 from_quat(const glm::quat& q);
}  // namespace basis

/// An affine transform: a basis (rotation and scale) and an origin.
struct Transform3D {
    glm::mat3 basis{1.0f};
    glm::vec3 origin{0.0f};

    Transform3D() = default;
    Transform3D(const glm::mat3& b, glm::vec3 o) : basis(b), origin(o) {}
    explicit Transform3D(glm::vec3 o) : origin(o) {}

    glm::vec3 xform(glm::vec3 p) const { return basis * p + origin; }
    /// The point in this transform's local space.
    glm::vec3 xform_inv(glm::vec3 p) const;
    Transform3D operator*(const Transform3D& o) const {
        return {basis * o.basis, basis * o.origin + origin};
    }
    Transform3D affine_inverse() const;
    Transform3D translated(glm::vec3 offset) const { return {basis, origin + offset}; }
    Transform3D orthonormalized() const { return {basis::orthonormalized(basis), origin}; }
    /// This transform turned so that -Z faces `target`.
    Transform3D looking_at(glm::vec3 target, glm::vec3 up = {0, 1, 0}) const;
    glm::mat4 to_mat4() const;
    static Transform3D from_mat4(const glm::mat4& m);
    /// Interpolates origins linearly and rotations by slerp (scale linearly).
    Transform3D interpolate_with(const Transform3D& to, float t) const;

    glm::vec3 right() const { return basis[0]; }
    glm::vec3 up() const { return basis[1]; }
    /// The -Z axis: where the transform faces.
    glm::vec3 forward() const { return -basis[2]; }
};

}  // namespace engine
