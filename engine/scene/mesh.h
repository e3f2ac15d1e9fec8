#pragma once
#include <memory>
#include <vector>

#include "engine/scene/aabb.h"
#include "engine/scene/mesh_arrays.h"
#include "engine/scene/resource.h"

namespace engine {

class Material;

/// A drawable shape: one or more surfaces, each a set of vertex arrays with its own material.
/// Meshes are shared (`std::shared_ptr`) by every node that shows them; `version()` moves on
/// whenever any surface's arrays change.
class Mesh : public Resource {
  public:
    int surface_count() const { return static_cast<int>(surfaces_.size()); }
    /// The arrays of surface `i` (empty arrays for a bad index).
    const MeshArrays& surface_arrays(int i) const;
    /// The surface's own material, or null (also for a bad index).
    const std::shared_ptr<Material>& surface_material(int i) const;
    void set_surface_material(int i, std::shared_ptr<Material> material);

    /// The bounds of every surface.
    AABB aabb() const { return aabb_; }
    int vertex_count() const;
    int triangle_count() const;

  protected:
    struct Surface {
        MeshArrays arrays;
        std::shared_ptr<Material> material;
    };
    /// Replaces the arrays of surface `i` (made when missing) and notes the change.
    void set_surface_arrays(int i, MeshArrays arrays);
    void clear();

  private:
    void update_aabb();

    std::vector<Surface> surfaces_;
    AABB aabb_;
};

/// A mesh made from arrays built in code (a triangle list from `SurfaceBuilder`, say).
class ArrayMesh : public Mesh {
  public:
    /// Adds a surface; returns its index.
    int add_surface(MeshArrays arrays, std::shared_ptr<Material> material = nullptr);
    void clear_surfaces() { clear(); }
};

}  // namespace engine
