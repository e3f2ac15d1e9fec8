#pragma once
// Private to engine/model: reads what the glTF reader parsed into the model's data, checking
// every index, count and byte range before it is used.
#include <tiny_gltf.h>

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <string>
#include <vector>

#include "engine/model/internal/model_data.h"

namespace engine {
class ImageTexture;
class Material;
}  // namespace engine

namespace engine::model_detail {

class GltfReader {
  public:
    GltfReader(const tinygltf::Model& gltf, const ModelLimits& limits, Model::Data& out)
        : g(gltf), limits(limits), out(out) {}

    /// Fills the model's data; false with the reason in `error`.
    bool read();

    std::string error;

    // ---- accessors (gltf_accessors.cpp) ----
    /// `count` x `comps` numbers of an accessor as floats: normalised integers become 0..1
    /// (or -1..1), others their value. `allowed` lists the element sizes taken (1 to 4, 16).
    bool floats(int accessor, std::initializer_list<int> allowed, std::vector<float>& values,
                int& comps, const std::string& what);
    /// A scalar or vector accessor of unsigned integers.
    bool uints(int accessor, int want_comps, std::vector<uint32_t>& values,
               const std::string& what);
    /// The accessor's element count, or -1 (with the reason) when it is missing or too large.
    int64_t count_of(int accessor, const std::string& what);

  private:
    bool fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }
    struct Span {
        const uint8_t* data = nullptr;  // null: zeros
        size_t stride = 0;
        size_t count = 0;
        int component = 0;
        int comps = 0;
        bool normalized = false;
    };
    bool span_of(int accessor, Span& s, const std::string& what);

    // ---- meshes and materials (gltf_meshes.cpp) ----
    bool read_materials();
    std::shared_ptr<ImageTexture> texture(int index);
    /// The material of a surface with vertex colours (a copy of `material` that uses them).
    std::shared_ptr<Material> coloured(int material);
    bool read_meshes();
    bool read_primitive(const tinygltf::Primitive& p, int mesh, MeshArrays& arrays);

    // ---- nodes, skins, clips (gltf_rig.cpp) ----
    bool read_node_tree();
    bool read_skins();
    bool read_skin(int skin);
    bool read_clips();
    glm::mat4 local_matrix(int node) const;
    glm::mat4 model_matrix(int node) const;

    const tinygltf::Model& g;
    const ModelLimits& limits;
    Model::Data& out;

    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<std::shared_ptr<Material>> coloured_;
    std::vector<std::shared_ptr<ImageTexture>> textures_;
    std::vector<bool> texture_tried_;
    std::vector<int> parent_;         // per glTF node
    std::vector<int> made_;           // glTF node -> index in out.nodes, or -1
    std::vector<int> joint_skin_;     // glTF node -> the first skin it is a joint of, or -1
    std::vector<std::string> names_;  // per glTF node, unique
    std::vector<std::vector<int>> skin_bones_;  // per skin: glTF node -> bone, or -1
    int64_t vertices_ = 0, indices_ = 0, keys_ = 0, channels_ = 0;
};

}  // namespace engine::model_detail
