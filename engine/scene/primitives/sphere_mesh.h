#pragma once
#include "engine/scene/primitives/primitive_mesh.h"

namespace engine {

/// A sphere (or a spheroid when its height is not twice its radius) centred on its origin,
/// poles on the y axis. `rings` counts the circles of latitude between the poles, so it has
/// rings + 1 bands: (rings + 2) x (radial_segments + 1) vertices and
/// 2 x radial_segments x rings triangles.
class SphereMesh : public PrimitiveMesh {
  public:
    explicit SphereMesh(float radius = 0.5f, float height = 1.0f, int radial_segments = 16,
                        int rings = 8);

    float radius() const { return radius_; }
    void set_radius(float r);
    /// Pole to pole.
    float height() const { return height_; }
    void set_height(float h);
    int radial_segments() const { return radial_segments_; }
    void set_radial_segments(int n);
    int rings() const { return rings_; }
    void set_rings(int n);

  protected:
    MeshArrays generate() const override { return build(radial_segments_, rings_); }
    MeshArrays generate_coarse(int level) const override;
    Roundness roundness() const override;

  private:
    MeshArrays build(int radial_segments, int rings) const;

    float radius_, height_;
    int radial_segments_, rings_;
};

}  // namespace engine
