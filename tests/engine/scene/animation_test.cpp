/*
 * Checks keyframe sampling, weighted blending of clips onto a skeleton, blend space weights, a
 * tree node that drives the player, and the chaining of bone poses. The blending tests build a
 * small model, hand clips to its player, set weights and advance it, then read the result back
 * from the skeleton's bones. Time moves only when a test advances the player or steps the scene,
 * so the expected numbers can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene/animation.h"
#include "engine/scene/animation_player.h"
#include "engine/scene/animation_tree.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/skeleton3d.h"

using namespace engine;

namespace {

// Times and values pair up by index. Position values use x, y and z; rotation values hold a
// quaternion as x, y, z, w.
Animation::Track track(Animation::Path path, Animation::Interpolation interp,
                       std::vector<float> times, std::vector<glm::vec4> values,
                       std::string target = "Bone") {
    Animation::Track t;
    t.target = std::move(target);
    t.path = path;
    t.interpolation = interp;
    t.times = std::move(times);
    t.values = std::move(values);
    return t;
}

std::shared_ptr<Animation> clip(std::string name, std::vector<Animation::Track> tracks,
                                float length = 1.0f) {
    auto a = std::make_shared<Animation>();
    a->name = std::move(name);
    a->length = length;
    a->tracks = std::move(tracks);
    return a;
}

glm::vec4 quat_z(float angle) {
    glm::quat q = glm::angleAxis(angle, glm::vec3(0, 0, 1));
    // GLM's quat constructor takes w first, but a rotation key stores it last.
    return {q.x, q.y, q.z, q.w};
}

// A model root with a skeleton of two bones, "Bone" (rest x = 1) and "Other".
struct Rig {
    // Owns the nodes below it, and must be declared before the two raw pointers because their
    // initialisers call it.
    std::unique_ptr<Node3D> root = std::make_unique<Node3D>("Model");
    Skeleton3D* skeleton = root->make_child<Skeleton3D>();
    AnimationPlayer* player = root->make_child<AnimationPlayer>();
    Rig() {
        skeleton->add_bone("Bone", -1, {1, 0, 0});
        skeleton->add_bone("Other", 0, {0, 1, 0});
    }
    float x() const { return skeleton->bone_pose_position(0).x; }
};

}  // namespace

TEST(AnimationSample, StepLinearAndRotationKeys) {
    using P = Animation::Path;
    using I = Animation::Interpolation;
    const auto linear =
        track(P::Position, I::Linear, {0, 1, 3}, {{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 4, 0, 0}});
    const auto step =
        track(P::Position, I::Step, {0, 1, 3}, {{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 4, 0, 0}});
    struct Case {
        const Animation::Track* t;
        float time;
        glm::vec4 expected;
    };
    // Times outside the keys hold the nearest end's value. At 2.0 the linear track is halfway
    // between the keys at 1 and 3, so y = 4 * 0.5 = 2. A step key takes effect exactly at its own
    // time: 0.99 still gives x = 0, 1.0 gives 2.
    const Case cases[] = {
        {&linear, -1.0f, {0, 0, 0, 0}}, {&linear, 0.5f, {1, 0, 0, 0}},
        {&linear, 2.0f, {2, 2, 0, 0}},  {&linear, 9.0f, {2, 4, 0, 0}},
        {&step, 0.99f, {0, 0, 0, 0}},   {&step, 1.0f, {2, 0, 0, 0}},
        {&step, 2.9f, {2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        glm::vec4 v = Animation::sample(*c.t, c.time);
        EXPECT_NEAR(glm::distance(v, c.expected), 0.0f, 1e-5f);
    }
    // Rotations take the short way: from +170 to -170 degrees passes 180, not 0.
    const float deg = 3.14159265f / 180.0f;
    glm::vec4 a = quat_z(170 * deg), b = -quat_z(-170 * deg);
    auto rot = track(P::Rotation, I::Linear, {0, 1}, {a, b});
    glm::vec4 mid = Animation::sample(rot, 0.5f);
    // A quaternion and its negative are the same turn, so the sign of the dot product is ignored.
    EXPECT_NEAR(std::abs(glm::dot(mid, quat_z(180 * deg))), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Animation::place(2.5f, 1.0f, true), 0.5f);
    EXPECT_FLOAT_EQ(Animation::place(2.5f, 1.0f, false), 1.0f);
}

TEST(AnimationPlayer, BlendsByWeightWithTheRestPoseForMissingTracks) {
    using P = Animation::Path;
    using I = Animation::Interpolation;
    Rig rig;
    // A single key gives the same value at any time, so only the weights decide the pose.
    auto to2 = clip("ToTwo", {track(P::Position, I::Linear, {0}, {{2, 0, 0, 0}})});
    auto to4 = clip("ToFour", {track(P::Position, I::Linear, {0}, {{4, 0, 0, 0}}),
                               track(P::Rotation, I::Linear, {0}, {quat_z(1.0f)}, "Other")});
    rig.player->add_animation(to2);
    rig.player->add_animation(to4);

    // Weights are made to sum to 1.
    rig.player->set_blend({{"ToTwo", 1.0f}, {"ToFour", 3.0f}});
    // Advancing by zero applies the blend without moving the clips. The weights become 0.25 and
    // 0.75, so x = 2 * 0.25 + 4 * 0.75 = 3.5.
    rig.player->advance(0.0);
    EXPECT_NEAR(rig.x(), 3.5f, 1e-5f);
    // "Other" is moved by ToFour only: ToTwo's quarter share is its rest turn (a normalised
    // sum of turns, close to three quarters of the angle).
    float angle = glm::angle(rig.skeleton->bone_pose_rotation(1));
    EXPECT_NEAR(angle, 0.75f, 0.01f);
    // Unknown clips and weights of 0 are left out; a clip named twice adds up.
    rig.player->set_blend({{"Nothing", 5.0f}, {"ToTwo", 0.0f}, {"ToFour", 1.0f}, {"ToFour", 1.0f}});
    ASSERT_EQ(rig.player->blend().size(), 1u);
    EXPECT_FLOAT_EQ(rig.player->blend()[0].second, 1.0f);
}

TEST(AnimationPlayer, AClipKeepsItsPlaceWhileItStaysInTheBlend) {
    Rig rig;
    auto a = clip("A", {}, 2.0f), b = clip("B", {}, 2.0f);
    a->loop = true;
    rig.player->add_animation(a);
    rig.player->add_animation(b);
    rig.player->play("A");
    rig.player->advance(1.5);
    // A is already playing and stays at 1.5, while B joins at 0. One second later A wraps from 2.5
    // to 0.5 in its length of 2.
    rig.player->set_blend({{"A", 0.5f}, {"B", 0.5f}});
    EXPECT_FLOAT_EQ(rig.player->place("A"), 1.5f);
    EXPECT_FLOAT_EQ(rig.player->place("B"), 0.0f);
    rig.player->advance(1.0);
    EXPECT_FLOAT_EQ(rig.player->place("A"), 0.5f);  // looped
    EXPECT_FLOAT_EQ(rig.player->place("B"), 1.0f);
}

TEST(BlendSpace1D, NeighbouringPointsShareTheWeight) {
    BlendSpace1D space;
    space.max_space = 10.5f;
    // Added out of order on purpose: the weights must still come back sorted by position.
    space.add_point("Run", 10.5f);
    space.add_point("Idle", 0.0f);
    space.add_point("Walk", 5.0f);
    using W = std::vector<AnimationPlayer::Weight>;
    struct Case {
        float x;
        W expected;
    };
    // Beyond the ends the nearest point takes everything, and exactly on a point no neighbour is
    // listed with weight 0. At 5.95 the gap from Walk to Run is 5.5 wide and 0.95 of it is
    // covered, so Run gets about 0.173.
    const Case cases[] = {
        {-3.0f, {{"Idle", 1.0f}}},
        {0.0f, {{"Idle", 1.0f}}},
        {2.5f, {{"Idle", 0.5f}, {"Walk", 0.5f}}},
        {5.95f, {{"Walk", 1.0f - 0.95f / 5.5f}, {"Run", 0.95f / 5.5f}}},
        {10.5f, {{"Run", 1.0f}}},
        {99.0f, {{"Run", 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        W w = space.weights_at(c.x);
        ASSERT_EQ(w.size(), c.expected.size());
        for (size_t i = 0; i < w.size(); ++i) {
            EXPECT_EQ(w[i].first, c.expected[i].first);
            EXPECT_NEAR(w[i].second, c.expected[i].second, 1e-5f);
        }
    }
    EXPECT_TRUE(BlendSpace1D().weights_at(1.0f).empty());
}

TEST(AnimationTree, DrivesThePlayerAndLeavesThePoseWhenSwitchedOff) {
    using P = Animation::Path;
    using I = Animation::Interpolation;
    Rig rig;
    auto slide =
        clip("Slide", {track(P::Position, I::Linear, {0, 1}, {{0, 0, 0, 0}, {10, 0, 0, 0}})});
    rig.player->add_animation(slide);
    auto* tree = rig.root->make_child<AnimationTree>();
    tree->blend_space.add_point("Slide", 0.0f);
    tree->set_player(rig.player);
    tree->set_active(true);
    // The tree now moves the clip, so the player must stop advancing by itself.
    EXPECT_FALSE(rig.player->auto_advance());
    SceneTree scene;
    // This empties rig.root, but the nodes stay where they are in memory, so the skeleton and
    // player pointers remain valid.
    scene.root()->add_child(std::move(rig.root));
    // Thirty steps carry the slide about halfway, to x = 5 of 10; the tolerance of 0.3 allows for
    // a step more or less.
    scene.step(30);
    EXPECT_NEAR(rig.x(), 5.0f, 0.3f);
    tree->set_active(false);
    float held = rig.x();
    scene.step(10);
    EXPECT_FLOAT_EQ(rig.x(), held);
}

TEST(Skeleton3D, GlobalPosesChainAndOverridesCarryTheChildren) {
    Skeleton3D s;
    EXPECT_EQ(s.add_bone("Late", 3), -1);  // a parent must come first
    int a = s.add_bone("A", -1, {0, 1, 0});
    int b = s.add_bone("B", a, {0, 1, 0});
    EXPECT_NEAR(s.bone_global_pose(b).origin.y, 2.0f, 1e-6f);
    // A quarter turn about z swings B's offset from (0, 1, 0) to (-1, 0, 0), measured from A's
    // origin.
    s.set_bone_pose_rotation(a, glm::angleAxis(1.5707963f, glm::vec3(0, 0, 1)));
    EXPECT_NEAR(s.bone_global_pose(b).origin.x, -1.0f, 1e-5f);
    // A zero quaternion (bad data) is the identity, never NaN.
    s.set_bone_pose_rotation(a, glm::quat(0, 0, 0, 0));
    EXPECT_NEAR(s.bone_global_pose(b).origin.y, 2.0f, 1e-6f);
    // The override replaces A's whole global pose, and B adds its own offset to that: (5, 0, 0) +
    // (0, 1, 0) = (5, 1, 0).
    s.set_bone_global_pose_override(a, Transform3D(glm::vec3(5, 0, 0)));
    EXPECT_NEAR(s.bone_global_pose(b).origin.x, 5.0f, 1e-6f);
    EXPECT_NEAR(s.bone_global_pose(b).origin.y, 1.0f, 1e-6f);
    s.clear_bone_global_pose_overrides();
    EXPECT_NEAR(s.bone_global_pose(a).origin.y, 1.0f, 1e-6f);
}
