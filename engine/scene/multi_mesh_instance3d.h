#pragma once
#include <memory>

#include "engine/scene/geometry_instance3d.h"
#include "engine/scene/multi_mesh.h"

namespace engine {

/// Shows a MultiMesh: every drawn copy with the mesh's surface materials, or the node's
/// material override when set.
class MultiMeshInstance3D : public GeometryInstance3D {
  public:
    explicit MultiMeshInstance3D(std::string name = "MultiMeshInstance3D")
        : GeometryInstance3D(std::move(name)) {}

    const std::shared_ptr<MultiMesh>& multimesh() const { return multimesh_; }
    void set_multimesh(std::shared_ptr<MultiMesh> m) { multimesh_ = std::move(m); }

    AABB local_aabb() const override { return multimesh_ ? multimesh_->aabb() : AABB(); }

  private:
    std::shared_ptr<MultiMesh> multimesh_;
};

}  // namespace engine
