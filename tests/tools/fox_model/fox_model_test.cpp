#include <gtest/gtest.h>

#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "engine/model/model.h"
#include "engine/scene/animation_player.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/skeleton3d.h"
#include "fox_model.h"

namespace {

template <class T>
T* first(engine::Node* n) {
    if (auto* t = dynamic_cast<T*>(n)) return t;
    for (const auto& c : n->children())
        if (T* t = first<T>(c.get())) return t;
    return nullptr;
}

}  // namespace

TEST(FoxModel, TheShippedFileIsWhatTheToolMakes) {
    const std::vector<uint8_t> made = fox::write_glb();
    std::optional<std::string> shipped =
        engine::io::read_file(engine::io::game_path("assets/rigtest/Fox.glb"));
    ASSERT_TRUE(shipped);
    EXPECT_TRUE(std::string(made.begin(), made.end()) == *shipped)
        << "run build/release/fox_model assets/rigtest/Fox.glb";
}

TEST(FoxModel, LoadsAsARiggedFoxWithItsThreeClips) {
    const std::vector<uint8_t> bytes = fox::write_glb();
    std::string why;
    auto model = engine::Model::from_glb(bytes, &why);
    ASSERT_TRUE(model) << why;
    auto root = model->instantiate();
    auto* skeleton = first<engine::Skeleton3D>(root.get());
    auto* mesh = first<engine::MeshInstance3D>(root.get());
    auto* player = first<engine::AnimationPlayer>(root.get());
    ASSERT_TRUE(skeleton && mesh && player);
    EXPECT_EQ(skeleton->bone_count(), int(fox::bones().size()));
    EXPECT_EQ(skeleton->bone_parent(skeleton->find_bone("Root")), -1);
    EXPECT_EQ(player->animation_names(), (std::vector<std::string>{"Survey", "Walk", "Gallop"}));
    // The walk and the gallop keep step: the same length, starting together.
    EXPECT_FLOAT_EQ(player->animation("Walk")->length, player->animation("Gallop")->length);
    // Feet on the ground, facing +z, about a metre and a third from nose to tail tip.
    const engine::AABB box = mesh->mesh()->aabb();
    EXPECT_NEAR(box.position.y, 0.0f, 0.03f);
    EXPECT_GT(box.end().z, 0.45f);
    EXPECT_NEAR(box.size.z, 1.3f, 0.1f);
    // Every vertex hangs on bones that move something, with weights that sum to one; the root
    // moves nothing (the ragdoll leaves it out).
    const engine::MeshArrays& a = mesh->mesh()->surface_arrays(0);
    ASSERT_TRUE(a.skinned());
    for (size_t v = 0; v < a.positions.size(); ++v) {
        EXPECT_NEAR(a.weights[v].x + a.weights[v].y + a.weights[v].z + a.weights[v].w, 1.0f, 1e-5f);
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(a.weights[v][c] == 0.0f || a.joints[v][c] != 0) << v;
    }
}
