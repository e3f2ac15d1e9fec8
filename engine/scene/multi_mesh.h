#pragma once
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/scene/aabb.h"
#include "engine/scene/mesh.h"
#include "engine/scene/resource.h"
#include "engine/scene/transform.h"

namespace engine {

/// Many copies of one mesh drawn in one instanced draw: a transform per copy and, when
/// `use_colors`, a colour per copy (multiplied in like a vertex colour). Only the first
/// `drawn_count()` copies are drawn. `version()` moves on at every change of the copies.
class MultiMesh : public Resource {
  public:
    static constexpr int MAX_INSTANCES = 1 << 20;

    explicit MultiMesh(std::shared_ptr<Mesh> mesh = nullptr, int instance_count = 0,
                       bool use_colors = false);

    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void set_mesh(std::shared_ptr<Mesh> mesh);
    bool use_colors() const { return use_colors_; }
    void set_use_colors(bool on);

    int instance_count() const { return static_cast<int>(transforms_.size()); }
    /// Resizes the list (0..MAX_INSTANCES); new copies are identity and white.
    void set_instance_count(int n);
    /// How many copies are drawn; -1 draws them all.
    int visible_instance_count() const { return visible_count_; }
    void set_visible_instance_count(int n);
    /// The number of copies actually drawn.
    int drawn_count() const;

    /// Out-of-range indices are ignored (reads give identity and white).
    void set_instance_transform(int i, const Transform3D& t);
    Transform3D instance_transform(int i) const;
    void set_instance_color(int i, Color c);
    Color instance_color(int i) const;
    const std::vector<Transform3D>& transforms() const { return transforms_; }
    const std::vector<Color>& colors() const { return colors_; }

    /// The bounds of the drawn copies of the mesh.
    AABB aabb() const;

  private:
    std::shared_ptr<Mesh> mesh_;
    bool use_colors_;
    int visible_count_ = -1;
    std::vector<Transform3D> transforms_;
    std::vector<Color> colors_;
    mutable AABB aabb_;
    mutable uint64_t aabb_version_ = 0, aabb_mesh_id_ = 0, aabb_mesh_version_ = 0;
};

}  // namespace engine
