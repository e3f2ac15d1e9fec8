#pragma once
// Private to engine/model: what a loaded model holds, and the checks and conversion that make
// it. Never include this outside engine/model.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/model/model.h"
#include "engine/scene/animation.h"
#include "engine/scene/mesh.h"
#include "engine/scene/skin.h"

namespace engine {

struct Model::Data {
    struct NodeData {
        std::string name;  // unique within the model
        int parent = -1;   // the node it is made under (-1: the model's root)
        glm::vec3 position{0.0f};
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 scale{1.0f};
        int mesh = -1;  // into `meshes`
        int skin = -1;  // into `skeletons`, with a mesh
    };
    struct BoneData {
        std::string name;
        int parent = -1;
        glm::vec3 position{0.0f};
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 scale{1.0f};
    };
    struct SkeletonData {
        int parent = -1;  // into `nodes` (-1: the model's root)
        std::vector<BoneData> bones;
        std::shared_ptr<const Skin> skin;
    };

    /// The nodes to make, parents before their children.
    std::vector<NodeData> nodes;
    std::vector<std::shared_ptr<ArrayMesh>> meshes;
    std::vector<SkeletonData> skeletons;
    std::vector<std::shared_ptr<Animation>> clips;
};

namespace model_detail {

/// The two chunks of a .glb file.
struct GlbParts {
    std::span<const uint8_t> json;
    std::span<const uint8_t> bin;  // empty when the file has none
};

/// Checks the binary container (header, chunk sizes and kinds, the size limit) and finds its
/// chunks; false with the reason.
bool split_glb(std::span<const uint8_t> bytes, const ModelLimits& limits, GlbParts& parts,
               std::string& error);
/// Checks the JSON part before the glTF reader sees it: its nesting depth, and that every
/// buffer, buffer view and image points inside the file; false with the reason.
bool check_json(std::span<const uint8_t> json, size_t bin_size, const ModelLimits& limits,
                std::string& error);

}  // namespace model_detail

}  // namespace engine
