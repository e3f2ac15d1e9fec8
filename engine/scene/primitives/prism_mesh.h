#pragma once
#include <glm/vec3.hpp>

#include "engine/scene/primitives/primitive_mesh.h"

namespace engine {

/// A triangular prism centred on its origin: a triangle in the xy plane, `size.x` wide at its
/// base and `size.y` high, stretched `size.z` along z (a gable roof whose ridge runs along z).
/// `left_to_right` places the apex from the left edge (0) to the right edge (1).
/// 18 vertices, 8 triangles.
class PrismMesh : public PrimitiveMesh {
  public:
    explicit PrismMesh(glm::vec3 size = glm::vec3(1.0f), float left_to_right = 0.5f);

    glm::vec3 size() const { return size_; }
    void set_size(glm::vec3 s);
    float left_to_right() const { return left_to_right_; }
    void set_left_to_right(float t);

  protected:
    MeshArrays generate() const override;

  private:
    glm::vec3 size_;
    float left_to_right_;
};

}  // namespace engine
