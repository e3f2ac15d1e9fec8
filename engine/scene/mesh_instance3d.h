#pragma once
#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/scene/geometry_instance3d.h"
#include "engine/scene/mesh.h"
#include "engine/scene/skin.h"

namespace engine {

class Skeleton3D;

/// Shows a (shared) mesh. Each surface is drawn with, in this order of precedence, the node's
/// material override, the node's override for that surface, or the mesh surface's own
/// material (the renderer's default when all are null); then the overlay on top, if any. With a
/// skin and a skeleton its skinned surfaces follow the skeleton's bones.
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

    // ---- skinning ----
    const std::shared_ptr<const Skin>& skin() const { return skin_; }
    void set_skin(std::shared_ptr<const Skin> skin) { skin_ = std::move(skin); }
    Skeleton3D* skeleton() const;
    void set_skeleton(Skeleton3D* skeleton);
    /// A skin, a live skeleton and a mesh: the skinned surfaces follow the bones.
    bool is_skinned() const;
    /// Appends the joint matrices in this node's space, one per joint of the skin, each as the
    /// three rows of its affine matrix; nothing when the mesh is not skinned.
    void skin_rows(std::vector<glm::vec4>& out) const;

    /// The mesh's bounds; skinned, the bounds of the posed bones' spheres.
    AABB local_aabb() const override;

  private:
    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<const Skin> skin_;
    Ref<Skeleton3D> skeleton_;
    std::vector<std::shared_ptr<Material>> surface_overrides_;
};

}  // namespace engine
