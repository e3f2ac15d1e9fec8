#pragma once
#include <array>
#include <memory>
#include <vector>

#include "engine/scene/mesh.h"

namespace engine {

/// A mesh generated from a few parameters (sizes, segment counts), with one surface whose
/// material is `material()`. Setting a parameter rebuilds the arrays at once. Sizes below zero
/// count as zero and segment counts are clamped, so numbers from data files cannot break it.
/// Round shapes also keep coarser copies of themselves (levels of detail) for where they are
/// seen small: the renderer draws those when the facets would not show.
class PrimitiveMesh : public Mesh {
  public:
    const std::shared_ptr<Material>& material() const { return surface_material(0); }
    void set_material(std::shared_ptr<Material> m) { set_surface_material(0, std::move(m)); }

    static constexpr int MAX_SEGMENTS = 512;
    /// Levels of detail: 0 is the mesh itself, each further one about half the segments of
    /// the one before, never fewer than `LOD_MIN_SEGMENTS` around.
    static constexpr int LOD_LEVELS = 3;
    static constexpr int LOD_MIN_SEGMENTS = 6;
    /// How far (pixels) a coarser level's outline may fall inside the true curve.
    static constexpr float LOD_TOLERANCE = 0.35f;

    /// The coarsest level whose facets stay within `LOD_TOLERANCE` of the curve where one unit
    /// of the mesh's own space spans `pixels_per_unit` pixels; 0 for shapes without levels.
    int lod_for(float pixels_per_unit) const;
    /// The shape at `level` of detail (surface arrays only; materials stay the mesh's), made
    /// on first use and again after any change; null at level 0 or past the last level.
    std::shared_ptr<Mesh> lod_mesh(int level) const;

  protected:
    /// What sets a round shape's levels: its segments around at full detail and the radius
    /// (own units) of its widest curve. 0 segments: no levels (flat shapes).
    struct Roundness {
        int segments = 0;
        float radius = 0.0f;
    };
    virtual Roundness roundness() const { return {}; }
    virtual MeshArrays generate() const = 0;
    /// The arrays at a coarser `level`; shapes with levels override it.
    virtual MeshArrays generate_coarse(int /*level*/) const { return generate(); }
    /// Regenerates the arrays (each kind calls it from its constructor and setters).
    void rebuild() {
        set_surface_arrays(0, generate());
        lods_ = {};
    }
    /// `n` segments at `level` of detail: about n / 2^level, never below `lo` (nor above n).
    static int coarse_segments(int n, int level, int lo);

  private:
    mutable std::array<std::shared_ptr<Mesh>, LOD_LEVELS> lods_;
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
