/*
 * Builds a box from six faces, regenerated whenever the size is set.
 */
#include "engine/scene/primitives/box_mesh.h"

namespace engine {

using mesh_gen::clamp_size;

BoxMesh::BoxMesh(glm::vec3 size) { set_size(size); }

void BoxMesh::set_size(glm::vec3 s) {
    size_ = {clamp_size(s.x), clamp_size(s.y), clamp_size(s.z)};
    rebuild();
}

MeshArrays BoxMesh::generate() const {
    MeshArrays a;
    glm::vec3 h = size_ * 0.5f;
    auto face = [&](glm::vec3 n, glm::vec3 right, glm::vec3 up) {
        // The normal times the half size is the face's centre: size (2, 4, 6) puts the +Y face at
        // (0, 2, 0).
        mesh_gen::add_face(a, n * h, right * h, up * h, n);
    };
    // In each call right x up equals the normal; an edited face must keep this.
    face({1, 0, 0}, {0, 0, -1}, {0, 1, 0});
    face({-1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    face({0, 1, 0}, {1, 0, 0}, {0, 0, -1});
    face({0, -1, 0}, {1, 0, 0}, {0, 0, 1});
    face({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    face({0, 0, -1}, {-1, 0, 0}, {0, 1, 0});
    return a;
}

}  // namespace engine
