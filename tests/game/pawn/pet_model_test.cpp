// The imported-model look: the fox species wears the generated model with its speed blend;
// every missing, unsafe or broken model gives the plush look instead.
#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/animation_player.h"
#include "engine/scene/animation_tree.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/skeleton3d.h"
#include "game/pawn/pet_fixture.h"
#include "support/glb_builder.h"

namespace pet_test {
namespace {

using engine::Node3D;

int lines_with(const std::vector<std::string>& console, const std::string& text) {
    return int(std::count_if(console.begin(), console.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    }));
}

std::string body_with(const std::string& model, const std::string& anim) {
    return R"({"verbs": ["play_dead"], "body": {"model": ")" + model +
           R"(", "model_yaw_deg": 90, "anim": )" + anim + "}}";
}

constexpr const char* QUAD_ANIM =
    R"({"idle": "Lift", "walk": "Nope", "run": "Lift", "run_speed": 3.0})";

}  // namespace

TEST_F(PetFixture, TheFoxWearsItsModelWithTheSpeedBlend) {
    PetPawn* fox = spawn("fox");
    Node3D* visual = fox->visual.get();
    ASSERT_TRUE(visual);
    // "Model" is the look's first child, turned by the species' yaw.
    auto* model = dynamic_cast<Node3D*>(visual->children().front().get());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name(), "Model");
    EXPECT_NEAR(model->rotation().y, engine::math::PI, 1e-4f);
    // The markers of a model look: head (with the mouth) and tail, no ears or legs.
    const float L = 0.8f, H = 0.36f, G = 0.26f;
    ASSERT_TRUE(fox->head && fox->tail && fox->mouth);
    EXPECT_EQ(fox->head->parent(), visual);
    EXPECT_NEAR(glm::distance(fox->head->position(), vec3(0, G + H * 1.05f, -L * 0.5f - 0.05f)), 0,
                1e-5f);
    EXPECT_NEAR(glm::distance(fox->tail->position(), vec3(0, G + H * 0.85f, L * 0.5f)), 0, 1e-5f);
    EXPECT_EQ(fox->mouth->parent(), fox->head.get());
    EXPECT_TRUE(fox->ears.empty());
    EXPECT_TRUE(fox->legs.empty());
    EXPECT_NEAR(fox->head_top, 0.17f, 1e-6f);
    ASSERT_TRUE(fox->body_mesh);
    EXPECT_TRUE(fox->body_mesh->is_skinned());
    // Survey at rest, Walk at 5 m/s, Gallop at 10.5, each looping.
    engine::AnimationTree* blend = fox->anim_blend.get();
    ASSERT_TRUE(blend && blend->active());
    const auto& points = blend->blend_space.points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].animation, "Survey");
    EXPECT_EQ(points[1].animation, "Walk");
    EXPECT_FLOAT_EQ(points[1].position, 5.0f);
    EXPECT_EQ(points[2].animation, "Gallop");
    EXPECT_FLOAT_EQ(points[2].position, 10.5f);
    EXPECT_TRUE(blend->player()->animation("Gallop")->loop);
    // The dog keeps its plush look.
    PetPawn* dog = spawn("dog", 0, {3, 0.2f, 0});
    EXPECT_EQ(dog->legs.size(), 4u);
    EXPECT_FALSE(dog->anim_blend);
}

TEST_F(PetFixture, TheBlendFollowsTheSpeedUpToTheTopSpeed) {
    PetPawn* fox = spawn("fox");
    settle(fox);
    ASSERT_TRUE(fox->body_mesh);
    engine::Skeleton3D* skeleton = fox->body_mesh->skeleton();
    ASSERT_TRUE(skeleton);
    const int paw = skeleton->find_bone("UpperArmL");
    fox->bot_input = {0.0f, -1.0f};
    float moved = 0.0f;
    glm::quat last = skeleton->bone_pose_rotation(paw);
    for (int i = 0; i < 90; ++i) {
        tree->step(1);
        moved = std::max(moved, glm::angle(skeleton->bone_pose_rotation(paw) * glm::inverse(last)));
    }
    // At walking speed the blend sits at the walk and the legs swing.
    EXPECT_NEAR(fox->anim_blend->blend_position, flat_speed(fox), 1e-4f);
    EXPECT_NEAR(fox->anim_blend->blend_position, 5.0f, 0.3f);
    EXPECT_GT(moved, 0.1f);

    // A species whose top speed is below the walk stops the blend there.
    species("slow_fox", R"({"verbs": [], "body": {"model": "assets/rigtest/Fox.glb",
        "anim": {"idle": "Survey", "walk": "Walk", "run": "Gallop", "run_speed": 3.0}}})");
    PetPawn* slow = spawn("slow_fox", 0, {4, 0.2f, 0});
    settle(slow);
    slow->bot_input = {0.0f, -1.0f};
    tree->step(90);
    EXPECT_GT(flat_speed(slow), 4.0f);
    EXPECT_FLOAT_EQ(slow->anim_blend->blend_position, 3.0f);
}

TEST_F(PetFixture, MissingUnsafeOrBrokenModelsGiveThePlushLook) {
    // Broken files live in a game folder of the test's own.
    engine::io::set_game_dir(game_dir.path());
    game_dir.write("assets/junk.glb", "this is no model at all");
    test_glb::Parts parts = test_glb::skinned_quad();
    parts.doc["skins"][0]["joints"] = {1};  // the mesh names a joint the skin lacks
    std::vector<uint8_t> bad = test_glb::pack(parts.doc, parts.bin);
    game_dir.write("assets/bad_joints.glb", std::string(bad.begin(), bad.end()));
    struct Case {
        const char* model;
        bool says_why;
    };
    const Case cases[] = {
        {"", false},
        {"assets/nothing_here.glb", false},
        {"../outside.glb", false},
        {"/etc/passwd", false},
        {"assets/junk.glb", true},
        {"assets/bad_joints.glb", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const std::string id = "broken" + std::to_string(n++);
        species(id, body_with(c.model, QUAD_ANIM));
        console.clear();
        PetPawn* pet = spawn(id, 0, {float(n) * 2.0f, 0.2f, 0});
        EXPECT_EQ(pet->legs.size(), 4u);
        EXPECT_EQ(pet->ears.size(), 2u);
        EXPECT_FALSE(pet->anim_blend);
        EXPECT_EQ(lines_with(console, "[Model] refused"), c.says_why ? 1 : 0);
        // A second pet of the same species is not told again.
        console.clear();
        spawn(id, 0, {float(n) * 2.0f, 0.2f, 3.0f});
        EXPECT_EQ(lines_with(console, "[Model]"), 0);
    }
}

TEST_F(PetFixture, AModelWithoutMatchingClipsStandsStill) {
    engine::io::set_game_dir(game_dir.path());
    test_glb::Parts parts = test_glb::skinned_quad();
    std::vector<uint8_t> quad = test_glb::pack(parts.doc, parts.bin);
    game_dir.write("assets/quad.glb", std::string(quad.begin(), quad.end()));
    // Clips the model lacks are left out; with none left, no blend. An empty anim: none.
    species("quad_named", body_with("assets/quad.glb", QUAD_ANIM));
    species("quad_unnamed", body_with("assets/quad.glb", R"({"idle": "A", "walk": "B"})"));
    species("quad_still", body_with("assets/quad.glb", "{}"));
    PetPawn* named = spawn("quad_named");
    ASSERT_TRUE(named->anim_blend);
    EXPECT_EQ(named->anim_blend->blend_space.points().size(), 2u);
    EXPECT_FLOAT_EQ(named->anim_top_speed, 3.0f);
    for (const char* id : {"quad_unnamed", "quad_still"}) {
        PetPawn* pet = spawn(id, 0, {3, 0.2f, 0});
        EXPECT_EQ(pet->visual->children().front()->name(), "Model") << id;
        EXPECT_FALSE(pet->anim_blend) << id;
    }
}

TEST_F(PetFixture, AFoxFlopsWithItsModelAndGetsUpAgain) {
    PetPawn* fox = spawn("fox");
    settle(fox);
    auto* pd = dynamic_cast<PlayDeadHooks*>(fox->get_component("play_dead"));
    ASSERT_TRUE(pd);
    pd->flop(1.0f);
    ASSERT_TRUE(pd->ragdoll());
    EXPECT_TRUE(fox->visual->is_ancestor_of(fox->body_mesh.get()));
    EXPECT_NE(fox->visual->parent(), fox);
    tree->step(60);
    pd->recover();
    tree->step(2);
    EXPECT_FALSE(pd->ragdoll());
    EXPECT_EQ(fox->visual->parent(), fox);
    EXPECT_EQ(fox->head->parent(), fox->visual.get());
    EXPECT_EQ(fox->tail->parent(), fox->visual.get());
}

}  // namespace pet_test
