/*
 * Loads a .glb into one immutable Model and builds node trees from it on request. Bytes pass the
 * container and JSON checks, then the glTF parser, then GltfReader, which fills the Data that the
 * Model takes over; a failure on the way gives null and a reason. instantiate() then walks that
 * Data in index order, first nodes, then skeletons, then the links between skinned meshes and
 * both, and last the clips. Meshes, skins and clips are held by shared pointers, so instances
 * share them while having nodes of their own.
 */
#include "engine/model/model.h"

#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/model/internal/gltf_reader.h"
#include "engine/scene/animation_player.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/skeleton3d.h"

namespace engine {

namespace {

// The reader hands over each image's file bytes; the conversion decodes the base colour
// textures it uses with the engine's own checked reader.
bool keep_image_bytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                      const unsigned char* bytes, int size, void*) {
    if (!bytes || size <= 0) return false;
    // image->image now holds the still encoded file, not pixels, and the width and height are not
    // set here.
    image->image.assign(bytes, bytes + size);
    return true;
}

}  // namespace

Model::Model(std::unique_ptr<Data> data) : data_(std::move(data)) {}
// Defined here because destroying the unique_ptr needs the complete Data type, which the public
// header only declares.
Model::~Model() = default;

std::shared_ptr<const Model> Model::from_glb(std::span<const uint8_t> bytes, std::string* error,
                                             const ModelLimits& limits) {
    std::string why;
    // Every refusal goes through here, since callers may pass a null `error`. On success *error is
    // left untouched.
    auto refuse = [&](std::string reason) -> std::shared_ptr<const Model> {
        if (error) *error = std::move(reason);
        return nullptr;
    };
    // Our own checks first: the container, the JSON's depth, every buffer range.
    model_detail::GlbParts parts;
    if (!model_detail::split_glb(bytes, limits, parts, why) ||
        !model_detail::check_json(parts.json, parts.bin.size(), limits, why))
        return refuse(why);

    tinygltf::TinyGLTF reader;
    // Must be set before the load, which calls it for the images it meets.
    reader.SetImageLoader(keep_image_bytes, nullptr);
    tinygltf::Model gltf;
    std::string err, warn;
    bool parsed = false;
    try {
        parsed = reader.LoadBinaryFromMemory(&gltf, &err, &warn, bytes.data(),
                                             static_cast<unsigned int>(bytes.size()), "");
    } catch (const std::exception& e) {
        err = e.what();
    }
    // Reduces the parser's report to its first line: "bad node\nbad mesh\n" loses the trailing
    // newline and then everything from the first one left, giving "bad node".
    if (!parsed) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        if (auto nl = err.find('\n'); nl != std::string::npos) err.resize(nl);
        return refuse("the glTF reader refused it: " +
                      (err.empty() ? std::string("no reason") : err));
    }

    // Nothing escapes to the caller, not even a failed allocation: a refused file is a line.
    try {
        // Owned locally until the conversion succeeds, so a refusal or an exception frees the
        // half-filled data.
        auto data = std::make_unique<Data>();
        model_detail::GltfReader convert(gltf, limits, *data);
        if (!convert.read()) return refuse(convert.error);
        // The constructor is private, which rules out std::make_shared; the pointer is made
        // directly in this member function.
        return std::shared_ptr<const Model>(new Model(std::move(data)));
    } catch (const std::exception& e) {
        return refuse(std::string("it could not be converted: ") + e.what());
    }
}

std::shared_ptr<const Model> Model::load_glb(const std::filesystem::path& path, std::string* error,
                                             const ModelLimits& limits) {
    io::FileRead file = io::read_file_checked(path, limits.max_bytes);
    if (!file.text) {
        if (error)
            *error = file.error == io::ReadError::Missing ? "no such file"
                     : file.error == io::ReadError::TooLarge
                         ? format("the file is over %d bytes", {limits.max_bytes})
                         : "the file cannot be read";
        return nullptr;
    }
    const std::string& text = *file.text;
    // The span only borrows the bytes, and `file` stays alive until from_glb returns. The explicit
    // size keeps zero bytes in the data from ending it early.
    return from_glb({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, error, limits);
}

std::unique_ptr<Node3D> Model::instantiate(const std::string& name) const {
    auto root = std::make_unique<Node3D>(name);
    // Runs parallel to data_->nodes, one entry per node, so a parent index from the data can be
    // looked up here directly.
    std::vector<Node3D*> made;
    std::vector<MeshInstance3D*> skinned;
    std::vector<int> skinned_skin;
    // The nodes, parents first.
    for (const Data::NodeData& d : data_->nodes) {
        std::unique_ptr<Node3D> node;
        if (d.mesh >= 0) {
            auto mi = std::make_unique<MeshInstance3D>(d.name);
            mi->set_mesh(data_->meshes[size_t(d.mesh)]);
            if (d.skin >= 0) {
                // Skeletons do not exist yet at this point, so the mesh is remembered and linked
                // later. The raw pointer stays valid when `mi` is moved, as only the ownership
                // changes hands.
                skinned.push_back(mi.get());
                skinned_skin.push_back(d.skin);
            }
            node = std::move(mi);
        } else {
            node = std::make_unique<Node3D>(d.name);
        }
        node->set_position(d.position);
        node->set_quaternion(d.rotation);
        node->set_scale(d.scale);
        // Parents precede their children in the data, so made[d.parent] is already filled.
        Node3D* parent = d.parent >= 0 ? made[size_t(d.parent)] : root.get();
        made.push_back(parent->add_child(std::move(node)));
    }
    // A skeleton per skin, under the node that holds its root bones.
    std::vector<Skeleton3D*> skeletons;
    // Also makes skeletons that no mesh uses: leaving one out would shift the indices by which the
    // loop below finds a skin's skeleton.
    for (const Data::SkeletonData& s : data_->skeletons) {
        auto sk = std::make_unique<Skeleton3D>();
        for (const Data::BoneData& b : s.bones)
            sk->add_bone(b.name, b.parent, b.position, b.rotation, b.scale);
        Node3D* parent = s.parent >= 0 ? made[size_t(s.parent)] : root.get();
        skeletons.push_back(parent->add_child(std::move(sk)));
    }
    // `skinned` and `skinned_skin` were filled together, so entry i of both belongs to the same
    // mesh. The skin is the shared one, the skeleton this instance's own.
    for (size_t i = 0; i < skinned.size(); ++i) {
        skinned[i]->set_skin(data_->skeletons[size_t(skinned_skin[i])].skin);
        skinned[i]->set_skeleton(skeletons[size_t(skinned_skin[i])]);
    }
    // The clips, shared by every instance.
    if (!data_->clips.empty()) {
        // A model without clips gets no player, so callers cannot count on finding one.
        auto* player = root->make_child<AnimationPlayer>("AnimationPlayer");
        for (const auto& clip : data_->clips) player->add_animation(clip);
    }
    return root;
}

// Counts the nodes that were made: joints, what hangs below them and nodes outside the chosen
// scene are not included.
int Model::node_count() const { return int(data_->nodes.size()); }
int Model::mesh_count() const { return int(data_->meshes.size()); }
int Model::skin_count() const { return int(data_->skeletons.size()); }
int Model::animation_count() const { return int(data_->clips.size()); }

}  // namespace engine
