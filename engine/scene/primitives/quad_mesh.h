#pragma once
#include <glm/vec2.hpp>

#include "engine/scene/primitives/primitive_mesh.h"

namespace engine {

/// A flat rectangle in the xy plane facing +z, centred on its origin (4 vertices, 2 triangles).
class QuadMesh : public PrimitiveMesh {
  public:
    explicit QuadMesh(glm::vec2 size = glm::vec2(1.0f));
    glm::vec2 size() const { return size_; }
    void set_size(glm::vec2 s);

  protected:
    MeshArrays generate() const override;

  private:
    glm::vec2 size_;
};

}  // namespace engine
