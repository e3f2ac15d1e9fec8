#pragma once
#include "engine/scene/primitives/primitive_mesh.h"

namespace engine {

/// A cylinder, cone or truncated cone centred on its origin along the y axis. `rings` adds
/// circles between the top and the bottom edge (0: one band). A cap is only made where its
/// radius is above zero, and a side band ending in a point has one triangle per segment.
class CylinderMesh : public PrimitiveMesh {
  public:
    explicit CylinderMesh(float top_radius = 0.5f, float bottom_radius = 0.5f, float height = 2.0f,
                          int radial_segments = 16, int rings = 0);

    float top_radius() const { return top_radius_; }
    void set_top_radius(float r);
    float bottom_radius() const { return bottom_radius_; }
    void set_bottom_radius(float r);
    float height() const { return height_; }
    void set_height(float h);
    int radial_segments() const { return radial_segments_; }
    void set_radial_segments(int n);
    int rings() const { return rings_; }
    void set_rings(int n);
    bool cap_top() const { return cap_top_; }
    void set_cap_top(bool on);
    bool cap_bottom() const { return cap_bottom_; }
    void set_cap_bottom(bool on);

  protected:
    MeshArrays generate() const override { return build(radial_segments_); }
    MeshArrays generate_coarse(int level) const override;
    Roundness roundness() const override;

  private:
    MeshArrays build(int radial_segments) const;

    float top_radius_, bottom_radius_, height_;
    int radial_segments_, rings_;
    bool cap_top_ = true, cap_bottom_ = true;
};

}  // namespace engine
