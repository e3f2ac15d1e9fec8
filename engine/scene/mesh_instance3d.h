#pragma once
#include <memory>
#include <vector>

#include "engine/scene/geometry_instance3d.h"
#include "engine/scene/mesh.h"

namespace engine {

/// Shows a (shared) mesh. Each surface is drawn with, in this order of precedence, the node's
/// material override, the node's override for that surface, or the mesh surface's own
/// material (the renderer's default when all are null); then the overlay on top, if any.
class MeshInstance3D : public GeometryInstance3D {
  public:
    explicit MeshInstance3D(std::string name = "MeshInstance3D")
        : GeometryInstance3D(std::move(name)) {}

    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void set_mesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

    /// This node's own material for one surface of its mesh (null: none).
    std::shared_ptr<Material> surface_override_material(int surface) const;
    void set_surface_override_material(int surface, std::shared_ptr<Material> m);
    /// The material surface `surface` is drawn with, or null.
    std::shared_ptr<Material> active_material(int surface) const;

    AABB local_aabb() const override { return mesh_ ? mesh_->aabb() : AABB(); }

  private:
    std::shared_ptr<Mesh> mesh_;
    std::vector<std::shared_ptr<Material>> surface_overrides_;
};

}  // namespace engine
