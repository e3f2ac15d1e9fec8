/*
 * Turns plain dimensions into Bullet collision shapes on demand. Constructors and setters of the
 * primitive shapes clamp their numbers, while point lists are stored as given and checked during
 * the build. Each setter bumps the version, and the next `backend()` call notices the mismatch and
 * builds anew. A rebuild makes a fresh object instead of editing the old one, so whoever shares
 * the old one keeps it intact until asking again.
 */
#include "engine/physics/shape.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/bullet.h"

namespace engine {

namespace {

constexpr float MIN_DIM = 0.001f;
// Bullet rounds boxes and cylinders by their margin; keep it well inside thin shapes.
constexpr float MAX_MARGIN = 0.04f;

// NaN and either infinity fall to the lower bound, not to some large value: -3 and infinity both
// give 0.001, and 0.3 with a bound of 1 gives 1.
float sane(float v, float lo = MIN_DIM) { return std::isfinite(v) ? std::max(v, lo) : lo; }

glm::vec3 sane(glm::vec3 v) { return {sane(v.x), sane(v.y), sane(v.z)}; }

// A quarter of the thinnest half extent, capped. A unit box has 0.5 * 0.25 = 0.125, cut to 0.04; a
// plate with a half thickness of 0.01 gets 0.0025.
float inner_margin(glm::vec3 half) {
    float m = std::min({half.x, half.y, half.z}) * 0.25f;
    return std::min(m, MAX_MARGIN);
}

// The result is non-null, but its `shape` stays null when a hull or mesh has nothing to build
// from, so users must check both.
std::shared_ptr<ShapeBackend> make_backend(const Shape3D& s) {
    auto b = std::make_shared<ShapeBackend>();
    switch (s.kind()) {
        case Shape3D::Kind::Box: {
            glm::vec3 half = static_cast<const BoxShape3D&>(s).size() * 0.5f;
            auto box = std::make_unique<btBoxShape>(to_bt(half));
            // The outer size stays: Bullet shrinks the core by the margin it rounds it with.
            box->setMargin(inner_margin(half));
            b->shape = std::move(box);
            break;
        }
        case Shape3D::Kind::Sphere:
            b->shape =
                std::make_unique<btSphereShape>(static_cast<const SphereShape3D&>(s).radius());
            break;
        case Shape3D::Kind::Capsule: {
            auto& c = static_cast<const CapsuleShape3D&>(s);
            // Bullet measures a capsule's height between the centres of its caps. Radius 0.5 and
            // total height 2 give 1; the class keeps the height at twice the radius or more, so
            // this does not go negative.
            b->shape = std::make_unique<btCapsuleShape>(c.radius(), c.height() - 2.0f * c.radius());
            break;
        }
        case Shape3D::Kind::Cylinder: {
            auto& c = static_cast<const CylinderShape3D&>(s);
            glm::vec3 half(c.radius(), c.height() * 0.5f, c.radius());
            auto cyl = std::make_unique<btCylinderShape>(to_bt(half));
            cyl->setMargin(inner_margin(half));
            b->shape = std::move(cyl);
            break;
        }
        case Shape3D::Kind::Convex: {
            auto& pts = static_cast<const ConvexPolygonShape3D&>(s).points();
            if (pts.empty()) return b;
            auto hull = std::make_unique<btConvexHullShape>();
            // Passing false puts off the bounds update, which is then done once after the loop
            // instead of per point.
            for (glm::vec3 p : pts)
                if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                    hull->addPoint(to_bt(p), false);
            if (hull->getNumPoints() == 0) return b;
            hull->recalcLocalAabb();
            hull->optimizeConvexHull();
            // The hull margin grows the hull outward: keep it small.
            hull->setMargin(0.005f);
            b->shape = std::move(hull);
            break;
        }
        case Shape3D::Kind::Concave: {
            auto& faces = static_cast<const ConcavePolygonShape3D&>(s).faces();
            auto mesh = std::make_unique<btTriangleMesh>();
            // Seven points make two triangles (i = 0 and 3), and the seventh point is left out.
            for (size_t i = 0; i + 2 < faces.size(); i += 3)
                mesh->addTriangle(to_bt(faces[i]), to_bt(faces[i + 1]), to_bt(faces[i + 2]));
            if (mesh->getNumTriangles() == 0) return b;
            b->shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
            // The triangle mesh shape refers to this data without owning it, so the backend must
            // keep both together.
            b->mesh = std::move(mesh);
            b->convex = false;
            break;
        }
    }
    return b;
}

}  // namespace

Shape3D::~Shape3D() = default;

const std::shared_ptr<ShapeBackend>& Shape3D::backend() const {
    // The versions start at 1 and 0, so the first call builds. A backend without a shape is cached
    // too and is not retried until the version changes.
    if (!backend_ || backend_version_ != version_) {
        backend_ = make_backend(*this);
        backend_version_ = version_;
    }
    return backend_;
}

BoxShape3D::BoxShape3D(glm::vec3 size) : Shape3D(Kind::Box), size_(sane(size)) {}

void BoxShape3D::set_size(glm::vec3 size) {
    size_ = sane(size);
    changed();
}

SphereShape3D::SphereShape3D(float radius) : Shape3D(Kind::Sphere), radius_(sane(radius)) {}

void SphereShape3D::set_radius(float radius) {
    radius_ = sane(radius);
    changed();
}

// The height's bound reads `radius_`, which relies on `radius_` being declared before `height_` in
// the class.
CapsuleShape3D::CapsuleShape3D(float radius, float height)
    : Shape3D(Kind::Capsule), radius_(sane(radius)), height_(sane(height, 2.0f * radius_)) {}

void CapsuleShape3D::set_radius(float radius) {
    radius_ = sane(radius);
    // A larger radius can push the height up, but a smaller one does not bring it back: height 2
    // becomes 3 at radius 1.5 and stays 3 when the radius returns to 0.5.
    height_ = std::max(height_, 2.0f * radius_);
    changed();
}

void CapsuleShape3D::set_height(float height) {
    height_ = sane(height, 2.0f * radius_);
    changed();
}

CylinderShape3D::CylinderShape3D(float radius, float height)
    : Shape3D(Kind::Cylinder), radius_(sane(radius)), height_(sane(height)) {}

void CylinderShape3D::set_radius(float radius) {
    radius_ = sane(radius);
    changed();
}

void CylinderShape3D::set_height(float height) {
    height_ = sane(height);
    changed();
}

ConvexPolygonShape3D::ConvexPolygonShape3D(std::vector<glm::vec3> points)
    : Shape3D(Kind::Convex), points_(std::move(points)) {}

void ConvexPolygonShape3D::set_points(std::vector<glm::vec3> points) {
    points_ = std::move(points);
    changed();
}

ConcavePolygonShape3D::ConcavePolygonShape3D(std::vector<glm::vec3> faces)
    : Shape3D(Kind::Concave), faces_(std::move(faces)) {}

// The version goes up even when the new faces equal the old, which costs a rebuild of the mesh.
void ConcavePolygonShape3D::set_faces(std::vector<glm::vec3> faces) {
    faces_ = std::move(faces);
    changed();
}

}  // namespace engine
