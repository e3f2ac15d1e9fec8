// The toy box in the shipped yard: toys carried up or landing on the lid go in and are saved,
// a bite pops one out beside the pet, a popped toy is not taken back at once, a rope handle
// (no-store) or a toy a build site wants stays in the mouth, saved counts stay in the bones
// bound, and what a nearby site needs comes out first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/json.h"
#include "engine/scene/label3d.h"
#include "game/components/build_mode.h"
#include "game/components/mouth_carry.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/toy_box.h"
#include "game/systems/tug_rope.h"
#include "game/toy_box/toy_box_chest.h"
#include "game/world/ghost_blueprint.h"
#include "game/world/prop.h"
#include "systems_fixture.h"

using namespace grivvy;
namespace ej = engine::json;
using glm::vec3;

namespace {

struct ToyBoxTest : SystemsFixture {
    PetPawn* pet = nullptr;

    void start() {
        start_yard();
        pet = world->pawn.get();
        ASSERT_NE(pet, nullptr);
    }
    ToyBoxChest& chest() {
        auto* c = dynamic_cast<ToyBoxChest*>(tree->first_node_in_group("toy_box"));
        EXPECT_NE(c, nullptr);
        return *c;
    }
    Bite& bite() { return *pet->get_component_as<Bite>("bite"); }
    /// The chest's front, flattened.
    vec3 front() {
        vec3 f = -chest().global_transform().basis[2];
        f.y = 0.0f;
        return glm::normalize(f);
    }
    /// Player 1 `out` metres in front of the chest, facing it.
    void stand_before(float out) {
        const vec3 at = chest().global_position() + front() * out + vec3(0, 0.2f, 0);
        pet->set_global_position(at);
        pet->velocity = vec3(0.0f);
        const vec3 d = -front();
        pet->set_rotation({0.0f, std::atan2(-d.x, -d.z), 0.0f});
    }
    /// A prop of `id` in player 1's mouth, the pet `out` metres in front of the chest.
    Prop* carry(const std::string& id, float out = 6.0f) {
        stand_before(out);
        tree->step();
        Prop* p = Prop::spawn(*world, id, pet->mouth->global_position());
        EXPECT_TRUE(bite().grab(*p));
        return p;
    }
    /// A placed build site of blueprint `id` standing at `at`.
    GhostBlueprint* place_site(const std::string& id, vec3 at) {
        auto* build = pet->get_component_as<BuildMode>("build");
        const Json* bp = reg().blueprints.find(id);
        if (!build || !bp) return nullptr;
        at.y = 0.0f;
        auto entries = build->place_at(*bp, at, 0.0f);
        tree->step();
        for (engine::Node* n : tree->nodes_in_group("build_site"))
            if (auto* site = dynamic_cast<GhostBlueprint*>(n);
                site && !entries.empty() && site->entry == entries.front())
                return site;
        return nullptr;
    }
    void set_box(const std::string& text) {
        game().extra()["toy_box"] = Json::parse(text);
        chest().refresh();
    }
    Json saved_box() { return save_json()["extra"]["toy_box"]; }
};

}  // namespace

TEST_F(ToyBoxTest, ACarriedToyAndOneDroppedOnTheLidGoInAndAreSaved) {
    start();
    engine::Ref<Prop> first(carry("stick"));
    stand_before(1.25f);
    run_for(0.35);
    EXPECT_FALSE(first);
    EXPECT_FALSE(bite().is_carrying());
    EXPECT_EQ(chest().count("stick"), 1);
    EXPECT_EQ(count("toy_box_stored:stick"), 1);
    EXPECT_EQ(events.back().second, Json({{"item", "stick"}}));

    stand_before(6.0f);
    engine::Ref<Prop> second(
        Prop::spawn(*world, "stick", chest().global_position() + vec3(0, 1.5f, 0)));
    run_for(0.8);
    EXPECT_FALSE(second);
    EXPECT_EQ(saved_box(), Json({{"stick", 2}}));
    EXPECT_NE(chest().label->text().find("×2"), std::string::npos);
    EXPECT_EQ(chest().icons->child_count(), 2) << "one icon and its count";
}

TEST_F(ToyBoxTest, ABitePopsAToyBesideThePetThatIsNotStoredAgainAtOnce) {
    start();
    set_box(R"({"stick": 1})");
    stand_before(1.25f);
    tree->step();
    EXPECT_EQ(chest().offer_hint(), "[LMB / X] take out: Stick");
    EXPECT_FALSE(bite().try_bite()) << "the pet carries nothing away from the bite";
    EXPECT_EQ(count("toy_box_popped:stick"), 1);
    EXPECT_FALSE(game().extra()["toy_box"].contains("stick")) << "the key goes at 0";
    ASSERT_EQ(chest()._out.size(), 1u);
    engine::Ref<Prop> toy = chest()._out.front();
    // It lands beside the pet, on the lid's side of nothing: it stays out.
    run_for(1.2);
    ASSERT_TRUE(toy);
    const vec3 p = toy->global_position(), q = pet->global_position();
    EXPECT_LT(glm::length(glm::vec2(p.x - q.x, p.z - q.z)), 1.6f);
    EXPECT_EQ(chest().count("stick"), 0);
    // Dropped straight back onto the lid, it bounces off uncounted while it is "just out".
    toy->set_global_position(chest().global_position() + vec3(0, 1.5f, 0));
    toy->set_linear_velocity(vec3(0.0f));
    run_for(0.8);
    EXPECT_TRUE(toy);
    EXPECT_EQ(chest().count("stick"), 0);
    // An empty chest says so.
    EXPECT_EQ(chest().pop_for(*pet), nullptr);
    EXPECT_EQ(chest().offer_hint(), "Toy Box: bring toys here!");
}

TEST_F(ToyBoxTest, WhatItMustNotTakeStaysOutOfTheBox) {
    start();
    // The tug rope's handle is no-store, and food is refused: both stay in the mouth.
    auto* rope = dynamic_cast<TugRope*>(world->find_child("TugRope"));
    ASSERT_TRUE(rope && rope->handles.size() == 2 && rope->handles[1]);
    EXPECT_FALSE(chest().accepts(rope->handles[1].get()));
    EXPECT_FALSE(chest().store(*rope->handles[1]));
    for (const char* id : {"rope_handle", "sausage"}) {
        SCOPED_TRACE(id);
        carry(id, 1.25f);
        run_for(0.35);
        EXPECT_TRUE(bite().is_carrying());
        EXPECT_EQ(chest().count(id), 0);
        bite().drop();
    }
    // A ball that a build site right here still wants goes to the site, not into the box.
    game().discover_smell("ball");
    GhostBlueprint* site = place_site(
        "ball_pile", chest().global_position() + front() * 2.0f + vec3(1.5f, 0.0f, 0.0f));
    ASSERT_NE(site, nullptr);
    const int wanted = site->remaining_of("ball");
    carry("ball", 1.25f);
    run_for(0.35);
    EXPECT_EQ(chest().count("ball"), 0);
    EXPECT_EQ(site->remaining_of("ball"), wanted - 1);
}

TEST_F(ToyBoxTest, SavedCountsStayInTheBonesBound) {
    start();
    set_box(R"({"stick": 1e15, "ball": "lots", "sock": -3, "bone": 2.7})");
    EXPECT_EQ(chest().count("stick"), 1'000'000'000);
    EXPECT_EQ(chest().count("ball"), 0);
    EXPECT_EQ(chest().count("sock"), 0);
    EXPECT_EQ(chest().count("bone"), 2);
    EXPECT_EQ(chest().available(), (std::vector<std::string>{"stick", "bone"}));
    // Growing, a full count stays full and a broken one starts from 0.
    for (const char* id : {"stick", "ball"}) {
        Prop* p = Prop::spawn(*world, id, chest().global_position() + vec3(0, 3, 0));
        EXPECT_TRUE(chest().store(*p));
    }
    EXPECT_EQ(chest().count("stick"), 1'000'000'000);
    EXPECT_EQ(chest().count("ball"), 1);
    // A section that is no record counts as empty and is made one.
    game().extra()["toy_box"] = "junk";
    EXPECT_EQ(chest().total(), 0);
    EXPECT_TRUE(chest().contents().is_object());
}

TEST_F(ToyBoxTest, ANearbySiteGetsWhatItStillNeedsFirst) {
    start();
    game().discover_smell("ball");
    set_box(R"({"stick": 3, "ball": 2, "mystery_toy_xyz": 4})");
    chest()._cycle = 0;
    ASSERT_NE(place_site("ball_pile", chest().global_position() + front() * 4.5f), nullptr);
    std::vector<std::string> got;
    for (int i = 0; i < 4; ++i) {
        Prop* toy = chest().pop_for(*pet);
        got.push_back(toy ? toy->item_id : "-");
    }
    // Two balls are all it has for the pile; then the kinds take turns (the unknown id never).
    EXPECT_EQ(got, (std::vector<std::string>{"ball", "ball", "stick", "stick"}));
    EXPECT_EQ(game().extra()["toy_box"]["mystery_toy_xyz"], 4);
}
