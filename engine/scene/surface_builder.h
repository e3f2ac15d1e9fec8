#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/color.h"
#include "engine/scene/mesh_arrays.h"

namespace engine {

class ArrayMesh;
class Material;

/// Builds one mesh surface from a triangle list in code: set the colour, normal and uv for the
/// next vertices, add vertices three per triangle (clockwise seen from the front), then
/// optionally work out normals and merge equal vertices, and commit the arrays to a mesh.
class SurfaceBuilder {
  public:
    void set_color(Color c) { color_ = c; }
    void set_normal(glm::vec3 n) { normal_ = n; }
    void set_uv(glm::vec2 uv) { uv_ = uv; }
    /// Adds a vertex with the current colour, normal and uv.
    void add_vertex(glm::vec3 position);
    /// Adds the triangle a, b, c as given.
    void add_triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c);
    /// Adds the triangle turned so that its front faces along `facing` (b and c swapped when
    /// needed); every corner takes that triangle's current colour and the normal `facing`.
    void add_triangle_facing(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 facing);

    /// Replaces every normal with the triangles' own: flat gives each triangle its face
    /// normal, smooth averages the faces (by area) around each distinct position.
    void generate_normals(bool smooth = false);
    /// Merges vertices equal in every attribute into one, shrinking the arrays.
    void index();

    int vertex_count() const { return arrays_.vertex_count(); }
    int triangle_count() const { return arrays_.triangle_count(); }
    const MeshArrays& arrays() const { return arrays_; }
    /// Hands the arrays over and starts again empty.
    MeshArrays commit();
    /// Adds the arrays as a new surface of `mesh` (nothing when there is no triangle).
    void commit(ArrayMesh& mesh, std::shared_ptr<Material> material = nullptr);
    void clear();

  private:
    MeshArrays arrays_;
    Color color_ = colors::WHITE;
    glm::vec3 normal_{0, 1, 0};
    glm::vec2 uv_{0, 0};
};

}  // namespace engine
