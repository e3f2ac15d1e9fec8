#pragma once
#include <memory>
#include <vector>

#include "engine/scene/mesh.h"

namespace engine {

/// A mesh generated from a few parameters (sizes, segment counts), with one surface whose
/// material is `material()`. Setting a parameter rebuilds the arrays at once. Sizes below zero
/// count as zero and segment counts are clamped, so numbers from data files cannot break it.
class PrimitiveMesh : public Mesh {
  public:
    const std::shared_ptr<Material>& material() const { return surface_material(0); }
    void set_material(std::shared_ptr<Material> m) { set_surface_material(0, std::move(m)); }

    static constexpr int MAX_SEGMENTS = 512;

  protected:
    virtual MeshArrays generate() const = 0;
    /// Regenerates the arrays (each kind calls it from its constructor and setters).
    void rebuild() { set_surface_arrays(0, generate()); }
};

namespace mesh_gen {
/// One ring of a shape turned about the y axis.
struct LatheRow {
    float y;
    float radius;
    /// The normal's (outward, up) parts before normalising.
    float normal_out, normal_up;
    float v;
};
/// Adds rings of `segments` around the y axis, top row first, joined into bands; a band next
/// to a row of radius 0 is a fan without degenerate triangles.
void add_lathe(MeshArrays& a, const std::vector<LatheRow>& rows, int segments);
/// A flat disc at height y facing up (or down).
void add_cap(MeshArrays& a, float y, float radius, int segments, bool facing_up);
/// A flat rectangle: centre, half the right and up edges as seen from the front, and the
/// normal (which must be right x up).
void add_face(MeshArrays& a, glm::vec3 center, glm::vec3 half_right, glm::vec3 half_up,
              glm::vec3 normal);
float clamp_size(float v);
int clamp_segments(int n, int lo);
}  // namespace mesh_gen

}  // namespace engine
