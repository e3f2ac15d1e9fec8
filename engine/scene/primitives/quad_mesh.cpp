/*
 * Builds one rectangle through add_face(); the constructor goes through set_size(), so both paths
 * clamp the size and rebuild the arrays.
 */
#include "engine/scene/primitives/quad_mesh.h"

namespace engine {

QuadMesh::QuadMesh(glm::vec2 size) { set_size(size); }

void QuadMesh::set_size(glm::vec2 s) {
    size_ = {mesh_gen::clamp_size(s.x), mesh_gen::clamp_size(s.y)};
    rebuild();
}

MeshArrays QuadMesh::generate() const {
    MeshArrays a;
    mesh_gen::add_face(a, {0, 0, 0}, {size_.x * 0.5f, 0, 0}, {0, size_.y * 0.5f, 0}, {0, 0, 1});
    return a;
}

}  // namespace engine
