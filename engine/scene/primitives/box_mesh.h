#pragma once
#include <glm/vec3.hpp>

#include "engine/scene/primitives/primitive_mesh.h"

namespace engine {

/// A box centred on its origin: 24 vertices, 12 triangles, each face mapped to the whole uv
/// square.
class BoxMesh : public PrimitiveMesh {
  public:
    explicit BoxMesh(glm::vec3 size = glm::vec3(1.0f));
    glm::vec3 size() const { return size_; }
    void set_size(glm::vec3 s);

  protected:
    MeshArrays generate() const override;

  private:
    glm::vec3 size_;
};

}  // namespace engine
