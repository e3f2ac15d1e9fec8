#pragma once
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/physics/shape.h"
#include "engine/scene/transform.h"

namespace engine {

struct WorldImpl;

/// What a query looks at.
struct QueryParams {
    /// Layers the query sees (bit set).
    uint32_t collision_mask = 0xFFFFFFFFu;
    /// Bodies (or areas) left out.
    std::vector<const Node*> exclude;
    bool collide_with_bodies = true;
    bool collide_with_areas = false;
    /// Most colliders a shape query returns (each collider once, in the order found).
    int max_results = 32;
};

/// One collider a query met: the body (or area) node, a point on it and its surface normal
/// there (pointing toward the query). The node pointer is for the duration of the call.
struct QueryHit {
    Node* collider = nullptr;
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
};

/// The first collider a shape cast met, at `fraction` (0..1) of the motion.
struct CastHit {
    float fraction = 1.0f;
    Node* collider = nullptr;
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
};

/// The tree's 3D physics (`tree.server<PhysicsWorld>()`): body nodes join it when they enter
/// the tree. It steps at the physics rate after the physics callbacks (not while the tree is
/// paused): simulates, writes the moved rigid bodies back to their nodes, then reports area
/// and contact changes. It also answers ray and shape queries.
class PhysicsWorld : public TreeServer {
  public:
    static constexpr float DEFAULT_GRAVITY = 9.8f;

    explicit PhysicsWorld(SceneTree& tree);
    ~PhysicsWorld() override;

    /// The world of the node's tree (made on first use), or null outside a tree.
    static PhysicsWorld* of(const Node* node);

    /// Gravity acceleration (m/s^2), (0, -9.8, 0) by default.
    glm::vec3 gravity() const;
    void set_gravity(glm::vec3 g);
    /// The length of the current physics frame (s).
    double step_dt() const;

    // ---- queries (they see every body where its node is now) ----
    /// The nearest collider along the segment.
    std::optional<QueryHit> intersect_ray(glm::vec3 from, glm::vec3 to,
                                          const QueryParams& params = {}) const;
    /// Colliders overlapping `shape` placed at `xf`.
    std::vector<QueryHit> intersect_shape(const Shape3D& shape, const Transform3D& xf,
                                          const QueryParams& params = {}) const;
    std::vector<QueryHit> overlap_sphere(glm::vec3 center, float radius,
                                         const QueryParams& params = {}) const;
    /// `size` is the box's full edge lengths.
    std::vector<QueryHit> overlap_box(const Transform3D& xf, glm::vec3 size,
                                      const QueryParams& params = {}) const;
    /// Sweeps a convex shape from `from` by `motion`; nothing when the way is free.
    std::optional<CastHit> cast_shape(const Shape3D& shape, const Transform3D& from,
                                      glm::vec3 motion, const QueryParams& params = {}) const;

    // ---- counts ----
    /// Bodies in the simulation (with enabled shapes).
    int body_count() const;
    /// Rigid bodies that are neither asleep nor frozen.
    int active_body_count() const;

    void pre_physics(double dt) override;
    void physics_step(double dt) override;

    WorldImpl& impl() const { return *impl_; }

  private:
    SceneTree& tree_;
    std::unique_ptr<WorldImpl> impl_;
};

}  // namespace engine
