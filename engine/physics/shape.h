#pragma once
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace engine {

/// The physics backend's copy of a shape (opaque outside the physics module).
struct ShapeBackend;

/// A collision shape resource: plain dimensions that any number of CollisionShape3D nodes (and
/// queries) share through a shared_ptr. Changing a dimension rebuilds the backend shape; the
/// bodies that use it pick the change up at the next physics step.
class Shape3D {
  public:
    enum class Kind { Box, Sphere, Capsule, Cylinder, Convex, Concave };

    virtual ~Shape3D();
    Shape3D(const Shape3D&) = delete;
    Shape3D& operator=(const Shape3D&) = delete;

    Kind kind() const { return kind_; }
    /// Convex shapes can move (rigid and character bodies, casts); a concave mesh is static only.
    bool is_convex() const { return kind_ != Kind::Concave; }
    /// Bumped by every change of a dimension.
    uint64_t version() const { return version_; }
    /// The backend shape for the current dimensions (made on first use).
    const std::shared_ptr<ShapeBackend>& backend() const;

  protected:
    explicit Shape3D(Kind kind) : kind_(kind) {}
    void changed() { ++version_; }

  private:
    Kind kind_;
    uint64_t version_ = 1;
    mutable uint64_t backend_version_ = 0;
    mutable std::shared_ptr<ShapeBackend> backend_;
};

/// A box centred on its origin.
class BoxShape3D : public Shape3D {
  public:
    explicit BoxShape3D(glm::vec3 size = glm::vec3(1.0f));
    /// Full edge lengths (m); each at least 0.001.
    glm::vec3 size() const { return size_; }
    void set_size(glm::vec3 size);

  private:
    glm::vec3 size_;
};

class SphereShape3D : public Shape3D {
  public:
    explicit SphereShape3D(float radius = 0.5f);
    /// Radius (m), at least 0.001.
    float radius() const { return radius_; }
    void set_radius(float radius);

  private:
    float radius_;
};

/// A capsule standing along its local Y axis, centred on its origin.
class CapsuleShape3D : public Shape3D {
  public:
    explicit CapsuleShape3D(float radius = 0.5f, float height = 2.0f);
    /// Radius of the caps (m).
    float radius() const { return radius_; }
    /// Total height from cap tip to cap tip (m); never below twice the radius.
    float height() const { return height_; }
    void set_radius(float radius);
    void set_height(float height);

  private:
    float radius_, height_;
};

/// A cylinder standing along its local Y axis, centred on its origin.
class CylinderShape3D : public Shape3D {
  public:
    explicit CylinderShape3D(float radius = 0.5f, float height = 2.0f);
    float radius() const { return radius_; }
    /// Full height (m).
    float height() const { return height_; }
    void set_radius(float radius);
    void set_height(float height);

  private:
    float radius_, height_;
};

/// The convex hull of a point cloud.
class ConvexPolygonShape3D : public Shape3D {
  public:
    explicit ConvexPolygonShape3D(std::vector<glm::vec3> points = {});
    const std::vector<glm::vec3>& points() const { return points_; }
    void set_points(std::vector<glm::vec3> points);

  private:
    std::vector<glm::vec3> points_;
};

/// A triangle soup (three points per triangle) for the static world: ground, terrain, walls.
/// Only static bodies and areas collide with it; moving bodies skip it.
class ConcavePolygonShape3D : public Shape3D {
  public:
    explicit ConcavePolygonShape3D(std::vector<glm::vec3> faces = {});
    const std::vector<glm::vec3>& faces() const { return faces_; }
    /// Trailing points that make no whole triangle are ignored.
    void set_faces(std::vector<glm::vec3> faces);

  private:
    std::vector<glm::vec3> faces_;
};

}  // namespace engine
