#pragma once
#include <glm/vec2.hpp>

#include "engine/scene/primitives/primitive_mesh.h"

namespace engine {

/// A flat rectangle in the xz plane facing +y, centred on its origin; `size` is (x, z).
/// Its uvs run from (0, 0) at the -x, -z corner to (1, 1) at the +x, +z corner.
class PlaneMesh : public PrimitiveMesh {
  public:
    explicit PlaneMesh(glm::vec2 size = glm::vec2(1.0f));
    glm::vec2 size() const { return size_; }
    void set_size(glm::vec2 s);

  protected:
    MeshArrays generate() const override;

  private:
    glm::vec2 size_;
};

}  // namespace engine
