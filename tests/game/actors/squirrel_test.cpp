// The squirrel in the real yard: player 1's pet on bot input chases it up a tree; barks send it
// up too, but only while it is on the ground.
#include "game/world/squirrel.h"

#include "actor_fixture.h"
#include "game/world/backyard.h"

using namespace actor_test;

namespace {

struct SquirrelTest : ActorTest {
    Squirrel* squirrel = nullptr;

    void begin() {
        ActorTest::begin();
        squirrel = actor<Squirrel>("Squirrel");
        ASSERT_NE(squirrel, nullptr);
        game().borrowers_enabled = false;
    }
    /// Runs until the squirrel is in `state` (at most `limit` s); true when it got there.
    bool until(const std::string& state, double limit) {
        for (int f = 0; f < int(limit * 60); ++f) {
            if (squirrel->state == state) return true;
            tree->step();
        }
        return squirrel->state == state;
    }
};

}  // namespace

TEST_F(SquirrelTest, PlayerOnesPetChasesItUpTheNearestTree) {
    begin();
    // The pet runs at it on bot input; once within 3.5 m it flees.
    bool fled = false;
    for (int f = 0; f < 20 * 60 && !fled; ++f) {
        steer(squirrel->global_position(), 0.0f);
        fled = squirrel->state != "wander";
    }
    pet->bot_input = {0.0f, 0.0f};
    ASSERT_TRUE(fled) << where();
    EXPECT_LE(glm::length(pet->global_position() - squirrel->global_position()), 3.6f);
    EXPECT_EQ(squirrel->label->text(), "!");
    const vec3 tree_at = squirrel->nearest_tree(squirrel->global_position());

    // Within 3 s it is up that tree, taunting.
    ASSERT_TRUE(until("taunt", 3.0)) << squirrel->state;
    EXPECT_EQ(count("treed_squirrel"), 1);
    EXPECT_EQ(squirrel->flee_tree, tree_at);
    EXPECT_NEAR(engine::math::flat_distance(squirrel->global_position(), tree_at),
                Squirrel::TREE_FOOT, 0.31f);
    EXPECT_GE(squirrel->global_position().y, Squirrel::TREE_TOP - 0.01f);
    EXPECT_EQ(squirrel->label->text(), "chk chk chk!");
    EXPECT_TRUE(game().dares_done.contains("tree_squirrel"));

    // Up there it ignores barks; after 5 s it comes down and wanders again.
    squirrel->on_bark(1.0f, pet->mouth->global_position(), pet);
    EXPECT_EQ(squirrel->state, "taunt");
    ASSERT_TRUE(until("descend", 5.1));
    EXPECT_EQ(squirrel->label->text(), "");
    squirrel->on_bark(1.0f, pet->mouth->global_position(), pet);
    EXPECT_EQ(squirrel->state, "descend");
    ASSERT_TRUE(until("wander", 1.0));
    EXPECT_NEAR(squirrel->global_position().y, 0.0f, 0.09f);
}

TEST_F(SquirrelTest, ASecondPetNextToItDoesNotScareItButItsBarkDoes) {
    begin();
    place({-12.0f, 0.2f, 14.0f}, {0, 0, 0});  // player 1 far off
    world->add_player(1);
    ASSERT_EQ(world->pawns.size(), 2u);
    PetPawn* second = world->pawns[1].get();
    squirrel->set_global_position({4.0f, 0.0f, 2.0f});
    squirrel->wander_target = {4.0f, 0.0f, 2.0f};
    squirrel->timer = 10.0f;
    second->set_global_position({4.5f, 0.2f, 2.5f});
    run_for(1.0);
    EXPECT_EQ(squirrel->state, "wander");
    // As the bark calls the reactable within its reach.
    squirrel->on_bark(0.0f, second->mouth->global_position(), second);
    EXPECT_EQ(squirrel->state, "flee");
}

TEST_F(SquirrelTest, ItRunsNoseFirstToTheFootOfTheNearestTree) {
    begin();
    place({-12.0f, 0.2f, 14.0f}, {0, 0, 0});
    // From the yard's centre the nearest tree is (13, 0, -4): 13.6 m against 14.4 m.
    EXPECT_EQ(squirrel->nearest_tree(vec3(0.0f)), vec3(13.0f, 0.0f, -4.0f));
    const vec3 foot = Squirrel::tree_foot({13.0f, 0.0f, -4.0f}, vec3(0.0f));
    EXPECT_NEAR(glm::length(foot - vec3(13.0f, 0.0f, -4.0f)), 0.4f, 1e-5f);
    EXPECT_LT(glm::length(foot), glm::length(vec3(13.0f, 0.0f, -4.0f)));

    squirrel->set_global_position(vec3(0.0f));
    squirrel->on_bark(0.5f, {-2.0f, 0.3f, 0.0f}, pet);
    ASSERT_EQ(squirrel->state, "flee");
    for (int f = 0; f < 30; ++f) {
        const vec3 before = squirrel->global_position();
        tree->step();
        const vec3 step = squirrel->global_position() - before;
        const engine::Transform3D& xf = squirrel->global_transform();
        // Its nose (+z) leads and its tail trails.
        const vec3 nose = glm::normalize(vec3(xf.basis[2].x, 0.0f, xf.basis[2].z));
        EXPECT_GT(glm::dot(nose, glm::normalize(vec3(step.x, 0.0f, step.z))), 0.99f) << f;
        EXPECT_LT(glm::dot(squirrel->tail->global_position() - squirrel->global_position(), nose),
                  0.0f);
    }
    ASSERT_TRUE(until("climb", 3.0));
    EXPECT_NEAR(glm::length(squirrel->global_position() * vec3(1, 0, 1) - foot), 0.0f, 0.31f);
    tree->step();
    // Climbing, the nose points up; its cry stays above it.
    EXPECT_GT(squirrel->visual->global_transform().basis[2].y, 0.99f);
    EXPECT_NEAR(squirrel->label->global_position().y - squirrel->global_position().y, 0.6f, 1e-4f);
}
