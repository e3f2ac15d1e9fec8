#pragma once
#include "engine/scene/primitives/primitive_mesh.h"

namespace engine {

/// A capsule centred on its origin along the y axis: a cylinder of `radius` capped by two
/// half spheres, `height` tall in all (never less than twice the radius). `rings` counts the
/// circles of latitude in each half sphere between its pole and the equator: (2 rings + 4) x
/// (radial_segments + 1) vertices and 4 x radial_segments x (rings + 1) triangles (a capsule
/// only twice its radius tall is a sphere with a single equator: one row and band fewer).
class CapsuleMesh : public PrimitiveMesh {
  public:
    explicit CapsuleMesh(float radius = 0.5f, float height = 2.0f, int radial_segments = 16,
                         int rings = 4);

    float radius() const { return radius_; }
    void set_radius(float r);
    float height() const { return height_; }
    void set_height(float h);
    int radial_segments() const { return radial_segments_; }
    void set_radial_segments(int n);
    int rings() const { return rings_; }
    void set_rings(int n);

  protected:
    MeshArrays generate() const override { return build(radial_segments_, rings_); }
    MeshArrays generate_coarse(int level) const override;
    Roundness roundness() const override { return {radial_segments_, radius_}; }

  private:
    MeshArrays build(int radial_segments, int rings) const;

    float radius_, height_;
    int radial_segments_, rings_;
};

}  // namespace engine
