// The tug rope in the shipped yard: how it is laid and tied, a tug that the puller wins and
// what follows it, the verdict's rules, a tug broken by letting go, a lone pet freeing the stake,
// the rope snapping back or being laid again, and two pets pulling on it for half a minute.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/plugins.h"
#include "engine/input/input_map.h"
#include "engine/os/random.h"
#include "engine/physics/joints.h"
#include "engine/physics/shape.h"
#include "engine/scene/label3d.h"
#include "game/components/autonomy.h"
#include "game/components/mouth_carry.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/tug_rope.h"
#include "game/world/prop.h"
#include "game/world/world_fixture.h"

using namespace grivvy;
using glm::vec3;

namespace {

constexpr const char* PLAY_DEAD = "game/components/play_dead.cpp";

/// Stands in for the play-dead verb where this build has none: a flop leaves a torso body in
/// the world until the pet recovers.
class FakePlayDead : public engine::Node, public PlayDeadHooks {
  public:
    void flop(float) override {
        auto* pet = dynamic_cast<engine::Node3D*>(parent());
        if (!pet || !pet->parent() || torso_) return;
        auto* t = pet->parent()->make_child<engine::RigidBody3D>("RagdollTorso");
        t->set_global_position(pet->global_position() + vec3(0, 0.4f, 0));
        torso_ = t;
    }
    engine::RigidBody3D* ragdoll() const override { return torso_.get(); }
    void recover() override {
        if (auto* t = torso_.get()) t->queue_free();
        torso_.reset();
    }

  private:
    engine::Ref<engine::RigidBody3D> torso_;
};

/// Two ends of one pin, in the frames of the two bodies it joins.
struct Link {
    engine::Ref<engine::RigidBody3D> a, b;
    vec3 in_a, in_b;
    float gap() const {
        return a && b ? glm::length(a->to_global(in_a) - b->to_global(in_b)) : 1e9f;
    }
};

struct TugRopeTest : WorldFixture {
    std::map<std::string, int> events;
    std::vector<Json> wins;
    std::vector<std::string> toasts;

    void SetUp() override {
        WorldFixture::SetUp();
        if (!engine::Plugins::exists(PLAY_DEAD))
            engine::Plugins::add(PLAY_DEAD, [] { return std::make_unique<FakePlayDead>(); });
    }
    void start(std::vector<std::string> args = {}) {
        start_world(std::move(args), true, [this] { grown_up_pets(); });
        engine::os::global_random().set_seed(11);  // the world's own start seeds it from the clock
        // The pets stand still between the tugs: nobody plays on its own meanwhile.
        for (const auto& pet : world->pawns)
            if (auto* autonomy = pet ? pet->get_component_as<Autonomy>("autonomy") : nullptr)
                autonomy->enabled = false;
        game().game_event.connect([this](const std::string& name, const Json& data) {
            ++events[name];
            if (name == "tug_win") wins.push_back(data);
        });
        game().toast.connect(
            [this](const std::string& text, engine::Color) { toasts.push_back(text); });
    }
    TugRope& rope() {
        auto* r = dynamic_cast<TugRope*>(world->find_child("TugRope"));
        EXPECT_NE(r, nullptr);
        return *r;
    }
    PetPawn& pet(size_t i) { return *world->pawns.at(i); }
    Bite& bite(size_t i) { return *pet(i).get_component_as<Bite>("bite"); }
    Prop& handle(size_t i) { return *rope().handles.at(i); }

    /// Puts pet `i` at `pos`, still, facing `look_at`, its camera turned along.
    void place(size_t i, vec3 pos, vec3 look_at) {
        PetPawn& p = pet(i);
        p.set_global_position(pos);
        p.velocity = vec3(0.0f);
        const vec3 d = look_at - pos;
        p.set_rotation({0, std::atan2(-d.x, -d.z), 0});
        p.cam_yaw = std::atan2(-d.x, -d.z);
    }
    /// Pet 0 on handle A and pet 1 on handle B, each 0.75 m outside its end, both biting.
    void bite_both_ends() {
        const vec3 h0 = handle(0).global_position(), h1 = handle(1).global_position();
        place(0, {h0.x - 0.75f, 0.05f, h0.z}, {h0.x, 0.05f, h0.z});
        place(1, {h1.x + 0.75f, 0.05f, h1.z}, {h1.x, 0.05f, h1.z});
        run_for(0.25);
        ASSERT_TRUE(bite(0).try_bite());
        ASSERT_TRUE(bite(1).try_bite());
        ASSERT_EQ(bite(0).held.get(), &handle(0));
        ASSERT_EQ(bite(1).held.get(), &handle(1));
    }
    /// The rope's pins, from handle A to handle B, measured as laid.
    std::vector<Link> links() {
        std::vector<Link> out;
        for (const auto& c : world->children()) {
            auto* j = dynamic_cast<engine::PinJoint3D*>(c.get());
            if (!j || j->is_queued_for_deletion() || !j->has_meta("tug_rope")) continue;
            auto* a = dynamic_cast<engine::RigidBody3D*>(j->node_a());
            auto* b = dynamic_cast<engine::RigidBody3D*>(j->node_b());
            if (!a || !b) continue;
            out.push_back(
                {a, b, a->to_local(j->global_position()), b->to_local(j->global_position())});
        }
        return out;
    }
    int rope_joints() {
        int n = 0;
        for (const auto& c : world->children())
            if (auto* j = dynamic_cast<engine::Joint3D*>(c.get());
                j && !j->is_queued_for_deletion() && j->has_meta("tug_rope"))
                ++n;
        return n;
    }
    std::string bubble(size_t i) {
        PetPawn& p = pet(i);
        return p.bubble && p.bubble->visible() ? p.bubble->text() : std::string();
    }
};

}  // namespace

TEST_F(TugRopeTest, LaidWithTwoHandlesAndEightSegmentsTiedWhileAlone) {
    start();
    TugRope& r = rope();
    ASSERT_EQ(r.handles.size(), 2u);
    ASSERT_EQ(r.segments.size(), size_t(TugRope::SEGMENTS));
    EXPECT_FLOAT_EQ(r.span, 3.5f);
    EXPECT_EQ(r.segments[0]->name(), "TugRopeSeg0");
    EXPECT_EQ(handle(0).item_id, "rope_handle");
    EXPECT_GT(handle(0).mass(), 1.5f) << "dragged, never carried";
    EXPECT_TRUE(handle(0).knocked);
    EXPECT_LT(glm::length(handle(1).global_position() - vec3(6.5f, 0.25f, 8.2f)), 1e-4f);
    EXPECT_EQ(r._bodies().size(), size_t(TugRope::SEGMENTS + 2));
    // Alone: handle B pinned beside its stake; nine pins and the stake's.
    EXPECT_TRUE(r.tied);
    ASSERT_NE(r.stake(), nullptr);
    EXPECT_NEAR(r.stake()->global_position().x, 6.75f, 1e-4f);
    EXPECT_EQ(rope_joints(), TugRope::SEGMENTS + 2);
    std::vector<Link> pins = links();
    ASSERT_EQ(pins.size(), size_t(TugRope::SEGMENTS + 1));

    // It settles on the lawn and stays there, whole.
    run_for(3.0);
    for (engine::RigidBody3D* b : r._bodies()) {
        EXPECT_LT(b->global_position().y, 0.3f) << b->name();
        EXPECT_LT(glm::length(b->linear_velocity()), 0.05f) << b->name();
    }
    for (const Link& l : pins) EXPECT_LT(l.gap(), 0.01f);
    EXPECT_LT(glm::length(handle(1).global_position() - vec3(6.5f, 0.25f, 8.2f)), 0.02f);

    // A second player: untied within a frame, with the toast; laid again, it stays untied.
    world->add_player(1);
    tree->step(1);
    EXPECT_FALSE(r.tied);
    EXPECT_EQ(r.stake(), nullptr);
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), "The tug rope is untied \u2014 grab an end each!");
    r.build_rope();
    tree->step(1);
    EXPECT_FALSE(r.tied);
    EXPECT_EQ(rope_joints(), TugRope::SEGMENTS + 1);
}

TEST_F(TugRopeTest, ThePullerDragsTheOtherWinsAndTheLoserAsksForMore) {
    start({"--players=2"});
    bite_both_ends();
    const float a_x = pet(0).global_position().x;
    pet(1).cam_yaw = 0.0f;
    pet(1).bot_input = {1.0f, 0.0f};  // straight away from pet 0
    tree->step(1);
    EXPECT_EQ(events["tug_start"], 1);
    EXPECT_EQ(bubble(0), "grr!");
    EXPECT_EQ(bubble(1), "grrr!");
    double t = 0.0;
    for (; t < 2.2 && events["tug_win"] == 0; t += 1.0 / 60.0) tree->step(1);
    ASSERT_EQ(events["tug_win"], 1) << "within 2.2 s";
    EXPECT_EQ(wins[0], Json({{"winner", 1}, {"loser", 0}}));
    EXPECT_EQ(rope().last_winner.get(), &pet(1));
    EXPECT_GT(pet(0).global_position().x, a_x + 0.5f) << "pet 0 was dragged along";
    // The loser lets go and flops; the winner celebrates.
    EXPECT_FALSE(bite(0).held);
    auto* flop = pet(0).get_component_as<PlayDeadHooks>("play_dead");
    ASSERT_NE(flop, nullptr);
    EXPECT_NE(flop->ragdoll(), nullptr);
    EXPECT_EQ(bubble(1), "Victory wag!");
    EXPECT_FLOAT_EQ(pet(1).wag_amount, 1.0f);
    EXPECT_FALSE(rope().label->visible());
    pet(1).bot_input = {0.0f, 0.0f};
    run_for(1.0);
    EXPECT_NE(bubble(0), "Again! Again!");
    run_for(0.2);
    EXPECT_EQ(bubble(0), "Again! Again!");

    // Within 2 s of the verdict even a tug that one lets go of judges nobody.
    flop->recover();
    ASSERT_TRUE(bite(0).grab(handle(0)));
    if (!bite(1).held) {
        ASSERT_TRUE(bite(1).grab(handle(1)));
    }
    run_for(0.65);
    EXPECT_EQ(events["tug_start"], 2);
    bite(1).drop();
    tree->step(1);
    EXPECT_EQ(events["tug_win"], 1);
}

TEST_F(TugRopeTest, AVerdictFollowsTheGroundLostThenTheStrainThenACoin) {
    struct Case {
        const char* name;
        float pa, pb, ea, eb, sa, sb;
        bool coin;
        int loser;  // 0 on A, 1 on B, -1 none yet
    };
    const Case cases[] = {
        {"nothing decided yet", 1.0f, 0.5f, 0.0f, 1.0f, 1.4f, 1.4f, true, -1},
        {"A dragged 2 m", 2.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, true, 0},
        {"B dragged further", 2.1f, 2.5f, 1.0f, 1.0f, 0.5f, 0.5f, true, 1},
        {"equal ground: A loses", 2.2f, 2.2f, 1.0f, 0.0f, 2.0f, 2.0f, false, 0},
        {"stretched: the weaker pull", 0.0f, 0.0f, 0.8f, 0.3f, 1.6f, 0.4f, true, 1},
        {"stretched, even pulls: more ground", 0.6f, 0.2f, 0.5f, 0.55f, 0.4f, 1.6f, false, 0},
        {"stretched, all even: the coin", 0.3f, 0.35f, 1.0f, 1.0f, 1.6f, 1.6f, false, 1},
        {"stretched, all even: the coin", 0.3f, 0.35f, 1.0f, 1.0f, 1.6f, 1.6f, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TugRope::_verdict(c.pa, c.pb, c.ea, c.eb, c.sa, c.sb, c.coin), c.loser) << c.name;
}

TEST_F(TugRopeTest, LettingGoLateLosesToTheOneStillHoldingEarlyEndsWithoutAWinner) {
    start({"--players=2"});
    for (double let_go : {0.3, 0.8}) {
        SCOPED_TRACE(let_go);
        rope().build_rope();
        run_for(0.3);
        bite_both_ends();
        run_for(let_go);
        EXPECT_EQ(rope()._tug_pawns.size(), 2u);
        bite(1).drop();
        run_for(0.1);
        EXPECT_TRUE(rope()._tug_pawns.empty());
        if (let_go < 0.6) {
            EXPECT_EQ(events["tug_win"], 0);
        } else {
            ASSERT_EQ(events["tug_win"], 1);
            EXPECT_EQ(wins[0]["winner"], 0);
        }
        for (size_t i : {0u, 1u}) {
            if (auto* pd = pet(i).get_component_as<PlayDeadHooks>("play_dead")) pd->recover();
            bite(i).drop();
        }
    }
}

TEST_F(TugRopeTest, ALonePetPullingHardFreesTheStakeAndABarkLetsGo) {
    start();
    // Pulling away from the staked end, held where it stands so the rope stays taut.
    const vec3 h0 = handle(0).global_position();
    const vec3 spot(h0.x - 0.75f, 0.05f, h0.z);
    place(0, {h0.x - 0.75f, 0.05f, h0.z}, {h0.x, 0.05f, h0.z});
    run_for(0.25);
    ASSERT_TRUE(bite(0).try_bite());
    pet(0).cam_yaw = 0.0f;
    pet(0).bot_input = {-1.0f, 0.0f};
    const vec3 b_at = handle(1).global_position();
    double t = 0.0;
    for (; t < 4.0 && events["tug_stake"] == 0; t += 1.0 / 60.0) {
        if (pet(0).global_position().x < spot.x) pet(0).set_global_position(spot);
        tree->step(1);
        if (t > 0.5 && t < 0.55) {
            EXPECT_EQ(rope().label->text(), "GRR!");
            EXPECT_TRUE(rope().label->visible());
        }
    }
    ASSERT_EQ(events["tug_stake"], 1);
    EXPECT_GT(t, 2.5);
    EXPECT_LT(t, 3.5);
    EXPECT_FALSE(rope().tied);
    ASSERT_NE(rope().stake(), nullptr) << "knocked askew, still there";
    EXPECT_NEAR(rope().stake()->rotation().z, 0.6f, 1e-4f);
    EXPECT_EQ(rope().stake_joint(), nullptr);
    EXPECT_EQ(bubble(0), "Victory wag!");
    run_for(0.3);
    EXPECT_GT(glm::length(handle(1).global_position() - b_at), 0.3f) << "handle B came free";

    // Nobody on it for 25 s: laid again and tied.
    pet(0).bot_input = {0.0f, 0.0f};
    bite(0).drop();
    const engine::Ref<Prop> old(&handle(0));
    run_for(24.5);
    EXPECT_FALSE(rope().tied);
    run_for(1.0);
    EXPECT_TRUE(rope().tied);
    EXPECT_FALSE(old) << "a fresh rope";

    // A bark while holding: "pah!" and the handle is let go.
    place(0, {handle(0).global_position().x - 0.75f, 0.05f, 8.2f},
          {handle(0).global_position().x, 0.05f, 8.2f});
    run_for(0.25);
    ASSERT_TRUE(bite(0).try_bite());
    auto& input = engine::InputMap::of(*tree);
    input.action_press("bark");
    tree->step(1);
    input.action_release("bark");
    EXPECT_FALSE(bite(0).held);
    EXPECT_EQ(bubble(0), "pah!");
}

TEST_F(TugRopeTest, CarriedOutOfTheYardOrFreedFromOutsideARopeIsLaidAfresh) {
    start();
    // Dragged off into the town: the rope snaps back, and the pet lets go.
    place(0, {handle(0).global_position().x - 0.75f, 0.05f, 8.2f},
          {handle(0).global_position().x, 0.05f, 8.2f});
    run_for(0.25);
    ASSERT_TRUE(bite(0).try_bite());
    const engine::Ref<Prop> first(&handle(0));
    handle(0).set_global_position({31.0f, 0.3f, 8.2f});
    tree->step(2);
    EXPECT_FALSE(first);
    EXPECT_FALSE(bite(0).held);
    EXPECT_LT(glm::length(handle(0).global_position() - TugRope::ORIGIN), 0.3f);
    EXPECT_EQ(rope_joints(), TugRope::SEGMENTS + 2);

    // A handle freed by something else: no pin is left behind, and a whole rope is laid.
    handle(1).queue_free();
    tree->step(2);
    ASSERT_EQ(rope().handles.size(), 2u);
    EXPECT_EQ(rope_joints(), TugRope::SEGMENTS + 2);
    for (const auto& c : world->children())
        if (auto* j = dynamic_cast<engine::Joint3D*>(c.get())) {
            EXPECT_FALSE(j->lost_a_body()) << j->name();
            EXPECT_TRUE(j->is_active()) << j->name();
        }
}

TEST_F(TugRopeTest, TwoPetsPullingForHalfAMinuteNeitherTearNorFlingTheRope) {
    start({"--players=2"});
    // Player 2 on the ground beside player 1, where this run of tugs was tuned (a joiner drops
    // in from half a metre up).
    place(1, {1.6f, 0.2f, 5.0f}, {1.6f, 0.2f, 0.0f});
    rope().build_rope();
    std::vector<Link> pins = links();
    ASSERT_EQ(pins.size(), size_t(TugRope::SEGMENTS + 1));
    const engine::Ref<Prop> laid(&handle(0));
    run_for(0.5);
    float worst_gap = 0.0f, top_speed = 0.0f;
    int tugs = 0;
    bool left_yard = false;
    for (int f = 0; f < 30 * 60; ++f) {
        // Whoever let go gets up, goes back to an end and bites again, wherever the rope lies;
        // then both pull apart, one harder than the other in turn, every third tug evenly.
        if (!bite(0).held || !bite(1).held) {
            for (size_t i : {0u, 1u}) {
                if (auto* pd = pet(i).get_component_as<PlayDeadHooks>("play_dead")) pd->recover();
                pet(i).bot_input = {0.0f, 0.0f};
                bite(i).drop();
            }
            const vec3 h0 = handle(0).global_position(), h1 = handle(1).global_position();
            vec3 d(h0.x - h1.x, 0.0f, h0.z - h1.z);
            d = glm::length(d) > 0.01f ? glm::normalize(d) : vec3(-1, 0, 0);
            place(0, vec3(h0.x, 0.05f, h0.z) + d * 0.75f, {h0.x, 0.05f, h0.z});
            place(1, vec3(h1.x, 0.05f, h1.z) - d * 0.75f, {h1.x, 0.05f, h1.z});
            for (int w = 0; w < 15; ++w, ++f) tree->step(1);
            if (!bite(0).try_bite() || !bite(1).try_bite()) continue;
            ++tugs;
            const float weaker = tugs % 3 == 0 ? 1.0f : 0.5f;
            pet(0).cam_yaw = pet(1).cam_yaw = 0.0f;
            pet(0).bot_input = glm::vec2(d.x, d.z) * (tugs % 2 ? 1.0f : weaker);
            pet(1).bot_input = -glm::vec2(d.x, d.z) * (tugs % 2 ? weaker : 1.0f);
        }
        tree->step(1);
        for (const Link& l : pins) worst_gap = std::max(worst_gap, l.gap());
        for (engine::RigidBody3D* b : rope()._bodies()) {
            top_speed = std::max(top_speed, glm::length(b->linear_velocity()));
            const vec3 p = b->global_position();
            left_yard |=
                !(std::abs(p.x) <= 16.5f && std::abs(p.z) <= 17.5f && p.y >= -1.0f && p.y <= 8.0f);
        }
    }
    EXPECT_GE(tugs, 10);
    EXPECT_GE(events["tug_win"], 1);
    // Never torn: every pin holds its two ends within a quarter of a segment.
    EXPECT_LT(worst_gap, TugRope::SEG_LEN * 0.25f);
    // Never flung: below the speed cap and inside the yard, the very rope first laid.
    EXPECT_LE(top_speed, TugRope::MAX_SPEED + 0.5f);
    EXPECT_FALSE(left_yard);
    EXPECT_TRUE(laid) << "never laid again";
}
