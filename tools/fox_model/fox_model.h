#pragma once
// The rig viewer's model: a small four-legged fox built in code from tubes and ellipsoids, with
// a skeleton of 23 bones, vertex skinning (up to two bones a vertex, four allowed), a fur
// texture and three looping clips ("Survey", "Walk", "Gallop"), written as a binary glTF 2.0
// file. It faces +z with its feet on y = 0, as glTF models do.
#include <cstdint>
#include <glm/ext/vector_uint4_sized.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace fox {

struct Bone {
    std::string name;
    int parent = -1;
    glm::vec3 head{0.0f};  ///< where the bone starts, in model space at rest (m)
};

/// The skeleton, parents before children. Rest rotations are all zero: each bone's rest is
/// the step from its parent's head to its own.
const std::vector<Bone>& bones();
/// The bone of that name, or -1.
int bone(std::string_view name);

struct Mesh {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;  ///< linear RGBA
    std::vector<glm::u8vec4> joints;
    std::vector<glm::vec4> weights;
    std::vector<uint32_t> indices;  ///< counter-clockwise front faces, as glTF wants
};
Mesh build_mesh();

struct Track {
    enum class Path { Translation, Rotation };
    int bone = 0;
    Path path = Path::Rotation;
    bool step = false;  ///< STEP keys, else LINEAR
    std::vector<float> times;
    std::vector<glm::vec4> values;  ///< xyz, or a quaternion x y z w
};
struct Clip {
    std::string name;
    float length = 0.0f;  ///< s
    std::vector<Track> tracks;
};
std::vector<Clip> build_clips();

/// The fur texture: a 64 x 64 grey PNG.
std::vector<uint8_t> fur_png();

/// The whole .glb file. The same bytes every time.
std::vector<uint8_t> write_glb();

}  // namespace fox
