#pragma once
#include "engine/scene/primitives/primitive_mesh.h"

namespace engine {

/// A ring lying in the xz plane around the y axis, centred on its origin: `rings` slices
/// around the axis, each a tube circle of `ring_segments`. (rings + 1) x (ring_segments + 1)
/// vertices, 2 x rings x ring_segments triangles. The tube runs between the two radii.
class TorusMesh : public PrimitiveMesh {
  public:
    explicit TorusMesh(float inner_radius = 0.5f, float outer_radius = 1.0f, int rings = 32,
                       int ring_segments = 8);

    float inner_radius() const { return inner_radius_; }
    void set_inner_radius(float r);
    float outer_radius() const { return outer_radius_; }
    void set_outer_radius(float r);
    int rings() const { return rings_; }
    void set_rings(int n);
    int ring_segments() const { return ring_segments_; }
    void set_ring_segments(int n);

  protected:
    MeshArrays generate() const override;

  private:
    float inner_radius_, outer_radius_;
    int rings_, ring_segments_;
};

}  // namespace engine
