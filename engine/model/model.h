#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/scene/skin.h"

namespace engine {

class Node3D;

/// What a model file may hold at most; a file past any of these is refused.
struct ModelLimits {
    size_t max_bytes = 32u << 20;       ///< the whole .glb file (bytes)
    int max_json_depth = 64;            ///< nesting of the file's JSON part
    size_t max_json_values = 1u << 18;  ///< numbers, texts, arrays and objects of the JSON part
    int max_nodes = 1024;
    int max_meshes = 256;
    int max_primitives = 1024;   ///< mesh surfaces, all meshes together
    int max_vertices = 1 << 20;  ///< all surfaces together
    int max_indices = 3 << 20;   ///< all surfaces together
    int max_materials = 256;
    int max_textures = 64;
    int max_texture_size = 4096;  ///< a texture's width and height (pixels)
    int max_skins = 16;
    int max_joints = Skin::MAX_JOINTS;  ///< per skin
    int max_animations = 256;
    int max_channels = 4096;          ///< animation tracks, all clips together
    int max_keys = 1 << 20;           ///< animation keys, all tracks together
    float max_clip_length = 3600.0f;  ///< s
};

/// A model loaded from a binary glTF 2.0 file (.glb): its meshes with their materials and base
/// colour textures, its skins and skeletons and its animation clips, checked and converted once
/// and shared by every instance. `instantiate` makes a node tree of it: the file's nodes as 3D
/// nodes and mesh instances, one `Skeleton3D` per skin (skinned meshes follow it) and an
/// `AnimationPlayer` holding the clips. A file that fails any check is refused with the reason;
/// nothing of it is used.
class Model {
  public:
    /// Loads a .glb from its bytes; null (with the reason in `error`) when it is refused.
    static std::shared_ptr<const Model> from_glb(std::span<const uint8_t> bytes,
                                                 std::string* error = nullptr,
                                                 const ModelLimits& limits = {});
    /// Reads and loads a .glb file; null (with the reason) when it is missing, too large or
    /// refused.
    static std::shared_ptr<const Model> load_glb(const std::filesystem::path& path,
                                                 std::string* error = nullptr,
                                                 const ModelLimits& limits = {});

    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    /// A new node tree of the model under a root named `name`.
    std::unique_ptr<Node3D> instantiate(const std::string& name = "Model") const;

    int node_count() const;
    int mesh_count() const;
    int skin_count() const;
    int animation_count() const;

    struct Data;

  private:
    explicit Model(std::unique_ptr<Data> data);
    std::unique_ptr<Data> data_;
};

}  // namespace engine
