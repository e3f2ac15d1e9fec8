/*
 * Converts between Euler angles, quaternions, scales and 3x3 bases, and builds the Transform3D
 * operations on top. Rotations are read from an orthonormalized copy of the basis, so positive
 * scale does not disturb them. Degenerate bases and directions fall back to identity.
 */
#include "engine/scene/transform.h"

#include <cmath>
#include <glm/gtx/euler_angles.hpp>
#include <glm/matrix.hpp>

#include "engine/core/math.h"

namespace engine {
namespace basis {

glm::mat3 from_euler(glm::vec3 e) { return glm::mat3(glm::eulerAngleYXZ(e.y, e.x, e.z)); }

glm::vec3 to_euler(const glm::mat3& b) {
    glm::mat3 m = orthonormalized(b);
    // m = Ry * Rx * Rz; row/column notation: m[col][row].
    float m12 = m[2][1];  // row 1, col 2
    // m12 is -sin(pitch); rounding can push it just past 1, where asin would return NaN, hence the
    // clamp.
    float x = std::asin(std::clamp(-m12, -1.0f, 1.0f));
    float y, z;
    if (std::abs(m12) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: put everything in yaw
        // Near 90 degrees of pitch, cos(pitch) nears zero and the usual terms vanish, leaving only
        // yaw and roll combined. Pitch 90, yaw 30, roll 10 reads back as yaw 20, roll 0.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {x, y, z};
}

glm::mat3 from_scale(glm::vec3 s) {
    glm::mat3 m(1.0f);
    m[0][0] = s.x;
    m[1][1] = s.y;
    m[2][2] = s.z;
    return m;
}

glm::vec3 scale_of(const glm::mat3& b) {
    float det = glm::determinant(b);
    // A negative determinant shows a mirrored basis but not which axis is flipped, so all three
    // scales turn negative: diag(-1, 1, 1) gives (-1, -1, -1).
    float sign = det < 0 ? -1.0f : 1.0f;
    return glm::vec3(glm::length(b[0]), glm::length(b[1]), glm::length(b[2])) * sign;
}

// Gram-Schmidt in column order: x keeps its direction, y loses its part along x, and z its parts
// along both. A column left with zero length makes the whole result identity.
glm::mat3 orthonormalized(const glm::mat3& b) {
    glm::vec3 x = math::safe_normalize(b[0]);
    glm::vec3 y = b[1] - x * glm::dot(x, b[1]);
    y = math::safe_normalize(y);
    glm::vec3 z = b[2] - x * glm::dot(x, b[2]) - y * glm::dot(y, b[2]);
    z = math::safe_normalize(z);
    if (glm::length(x) == 0 || glm::length(y) == 0 || glm::length(z) == 0) return glm::mat3(1.0f);
    return glm::mat3(x, y, z);
}

glm::mat3 looking_at(glm::vec3 direction, glm::vec3 up) {
    glm::vec3 z = -math::safe_normalize(direction);
    if (glm::length(z) == 0) return glm::mat3(1.0f);
    glm::vec3 x = math::safe_normalize(glm::cross(up, z));
    if (glm::length(x) == 0) {
        // Looking straight up or down: any right vector will do.
        x = math::safe_normalize(glm::cross(glm::vec3(0, 0, 1), z));
        if (glm::length(x) == 0) x = glm::vec3(1, 0, 0);
    }
    glm::vec3 y = glm::cross(z, x);
    return glm::mat3(x, y, z);
}

glm::quat to_quat(const glm::mat3& b) { return glm::quat_cast(orthonormalized(b)); }
glm::mat3 from_quat(const glm::quat& q) { return glm::mat3_cast(glm::normalize(q)); }

}  // namespace basis

glm::vec3 Transform3D::xform_inv(glm::vec3 p) const { return affine_inverse().xform(p); }

Transform3D Transform3D::affine_inverse() const {
    float det = glm::determinant(basis);
    // A nearly singular basis counts as identity, so the inverse then only subtracts the origin.
    // This includes tiny scales: a uniform 0.00001 has a determinant of about 1e-15.
    glm::mat3 inv = std::abs(det) > 1e-12f ? glm::inverse(basis) : glm::mat3(1.0f);
    return {inv, -(inv * origin)};
}

Transform3D Transform3D::looking_at(glm::vec3 target, glm::vec3 up) const {
    // The turn replaces the rotation but keeps the size of each axis scale; abs drops the sign, so
    // mirroring is lost.
    glm::vec3 s = basis::scale_of(basis);
    return {basis::looking_at(target - origin, up) * basis::from_scale(glm::abs(s)), origin};
}

glm::mat4 Transform3D::to_mat4() const {
    glm::mat4 m(basis);
    m[3] = glm::vec4(origin, 1.0f);
    return m;
}

Transform3D Transform3D::from_mat4(const glm::mat4& m) { return {glm::mat3(m), glm::vec3(m[3])}; }

Transform3D Transform3D::interpolate_with(const Transform3D& to, float t) const {
    // Scale and rotation are blended apart, because mixing the matrices directly would shrink the
    // axes midway through a turn. Shear is not carried over.
    glm::vec3 s0 = basis::scale_of(basis), s1 = basis::scale_of(to.basis);
    glm::quat q = glm::slerp(basis::to_quat(basis), basis::to_quat(to.basis), t);
    return {basis::from_quat(q) * basis::from_scale(math::lerp(s0, s1, t)),
            math::lerp(origin, to.origin, t)};
}

}  // namespace engine
