// Fuzz target: a .glb file through the whole model path: the container and JSON checks, the
// glTF reader, the conversion, an instance of the model, its clips blended and played, and
// the skinned meshes' joint matrices and bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/model/model.h"
#include "engine/scene/animation_player.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/node3d.h"

namespace {

void visit(engine::Node* node, std::vector<engine::MeshInstance3D*>& meshes,
           engine::AnimationPlayer*& player) {
    if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(node)) meshes.push_back(mi);
    if (auto* p = dynamic_cast<engine::AnimationPlayer*>(node); p && !player) player = p;
    for (const auto& child : node->children()) visit(child.get(), meshes, player);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    auto model = engine::Model::from_glb(std::span<const uint8_t>(data, size), &why);
    if (!model) return 0;
    std::unique_ptr<engine::Node3D> root = model->instantiate();
    std::vector<engine::MeshInstance3D*> meshes;
    engine::AnimationPlayer* player = nullptr;
    visit(root.get(), meshes, player);
    if (player) {
        // Every clip at once, then each alone, at a few places of its length.
        std::vector<engine::AnimationPlayer::Weight> all;
        for (const std::string& name : player->animation_names()) all.emplace_back(name, 1.0f);
        player->set_blend(all);
        player->advance(0.37);
        for (const std::string& name : player->animation_names()) {
            player->play(name);
            for (int i = 0; i < 3; ++i) player->advance(0.5);
        }
    }
    std::vector<glm::vec4> rows;
    for (engine::MeshInstance3D* mi : meshes) {
        mi->skin_rows(rows);
        (void)mi->global_aabb();
    }
    return 0;
}
