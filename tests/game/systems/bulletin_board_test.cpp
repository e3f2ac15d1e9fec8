// The bulletin-board shop in the shipped yard: buying in tier order and paying, a purchase
// with too few bones, what a restart rebuilds, the chew tiers on every pet (over a life stage's
// rewrite, never making the tug rope's handles carryable), saved tiers kept in bounds, the
// deep spots renewed, the menu's named lock, and the check's reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/json.h"
#include "game/bulletin_board/board.h"
#include "game/components/mouth_carry.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/bulletin_board.h"
#include "game/systems/tug_rope.h"
#include "game/world/dig_spot.h"
#include "game/world/prop.h"
#include "systems_fixture.h"

using namespace grivvy;
namespace ej = engine::json;
using glm::vec3;

namespace {

struct ShopTest : SystemsFixture {
    BulletinBoard& shop() {
        auto* s = dynamic_cast<BulletinBoard*>(tree->first_node_in_group("bulletin_board"));
        EXPECT_NE(s, nullptr);
        return *s;
    }
    /// A new run on the same save file.
    void restart(std::vector<std::string> args = {}) {
        tree.reset();
        events.clear();
        toasts.clear();
        start_yard(std::move(args));
    }
    float limit(PetPawn& pet, const char* key) {
        return float(ej::num(ej::object(pet.species(), "mouth"), key, -1.0));
    }
    int props_of(const std::string& id) {
        int n = 0;
        for (const auto& c : world->children())
            if (auto* p = dynamic_cast<Prop*>(c.get()); p && !p->is_queued_for_deletion())
                n += p->item_id == id;
        return n;
    }
    int deep_spots() { return int(tree->nodes_in_group("bb_deep_spot").size()); }
};

}  // namespace

TEST_F(ShopTest, TiersSellInOrderOnceEachAndPacksOnce) {
    start_yard();
    game().add_bones(200);
    struct Step {
        const char* id;
        bool sold;
    };
    const Step steps[] = {
        {"big_chompers", false},  // not the next tier
        {"base", false},          // owned from the start
        {"strong_jaws", true},   {"strong_jaws", false}, {"big_chompers", true},
        {"fort_pack", true},     {"fort_pack", false},   {"no_such_thing", false},
    };
    int bones = game().bones;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        const ShopEntry* e = shop().shop.find(s.id);
        EXPECT_EQ(shop().buy(s.id), s.sold);
        if (s.sold) bones -= e->price;
        EXPECT_EQ(game().bones, bones);
    }
    EXPECT_EQ(shop().state.chew, 2);
    EXPECT_EQ(count("bought_tier:strong_jaws"), 1);
    EXPECT_EQ(count("bought_recipes:fort_pack"), 1);
    EXPECT_TRUE(toasted("Strong Jaws!"));
}

TEST_F(ShopTest, TooFewBonesChangesNothing) {
    start_yard();
    const int price = shop().shop.find("strong_jaws")->price;
    game().add_bones(price - 1);
    const std::string save_before = save_text();
    EXPECT_FALSE(shop().buy("strong_jaws"));
    EXPECT_EQ(game().bones, price - 1);
    EXPECT_EQ(shop().state.chew, 0);
    EXPECT_FALSE(game().extra().contains("bulletin_board"));
    EXPECT_EQ(save_text(), save_before);
    EXPECT_TRUE(toasted("1 more Bones to go!"));
    EXPECT_EQ(props_of("tire"), 0);
}

TEST_F(ShopTest, APurchaseSurvivesRestart) {
    start_yard();
    // The pet's own limit, its life stage's included (that writer comes second in a frame).
    tree->step(2);
    const float carry0 = limit(*world->pawn, "carry_mass_max");
    game().add_bones(60);
    ASSERT_TRUE(shop().buy("strong_jaws"));
    ASSERT_TRUE(shop().buy("digger_claws"));
    ASSERT_TRUE(shop().buy("fort_pack"));
    EXPECT_EQ(save_json()["extra"]["bulletin_board"],
              Json::parse(R"({"chew": 1, "dig": 1, "recipes": ["fort_pack"]})"));

    restart();
    EXPECT_EQ(shop().state.chew, 1);
    EXPECT_EQ(shop().state.dig, 1);
    EXPECT_EQ(shop().state.recipes, std::vector<std::string>{"fort_pack"});
    // What the purchases bring is back: the tire, the deep spots undug, the smell (quietly).
    EXPECT_EQ(props_of("tire"), 1);
    EXPECT_EQ(deep_spots(), 3);
    EXPECT_TRUE(game().smells.contains("fort_plans"));
    EXPECT_EQ(count("smelled"), 0);
    // And the pets carry more again, the tier on top of the life stage.
    tree->step(2);
    EXPECT_FLOAT_EQ(limit(*world->pawn, "carry_mass_max"),
                    carry0 * shop().shop.find("strong_jaws")->carry_mult);
}

TEST_F(ShopTest, SavedTiersStayInTheirBounds) {
    struct Case {
        const char* section;
        int chew, dig;
        std::vector<std::string> recipes;
    };
    const Case cases[] = {
        {R"({"chew": 99, "dig": 1e30, "recipes": ["fort_pack", 3, "gone"]})",
         2,
         2,
         {"fort_pack", "gone"}},
        {R"({"chew": "two", "dig": -4, "recipes": "fort_pack"})", 0, 0, {}},
        {R"({"chew": 1.9, "dig": null})", 1, 0, {}},
        {R"("not a record")", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        user_file("grivvy_save.json",
                  R"({"version": 1, "extra": {"bulletin_board": )" + std::string(c.section) + "}}");
        start_yard();
        EXPECT_EQ(shop().state.chew, c.chew);
        EXPECT_EQ(shop().state.dig, c.dig);
        EXPECT_EQ(shop().state.recipes, c.recipes);
        // Grown from there, they stay within the lists.
        game().add_bones(1000);
        shop().buy("big_chompers");
        shop().buy("mole_paws");
        EXPECT_LE(shop().state.chew, int(shop().shop.chew.size()) - 1);
        EXPECT_LE(shop().state.dig, int(shop().shop.dig.size()) - 1);
        tree.reset();
    }
}

TEST_F(ShopTest, ChewTiersScaleEveryPetsBaseAndNeverCarryTheRopeHandles) {
    start_yard({"--players=2"});
    tree->step();
    PetPawn& p1 = *world->pawns[0];
    PetPawn& p2 = *world->pawns[1];
    const float carry0 = limit(p1, "carry_mass_max"), drag0 = limit(p1, "drag_mass_max");
    game().add_bones(100);
    ASSERT_TRUE(shop().buy("strong_jaws"));
    tree->step();
    const ShopEntry& jaws = *shop().shop.find("strong_jaws");
    for (PetPawn* pet : {&p1, &p2}) {
        EXPECT_FLOAT_EQ(limit(*pet, "carry_mass_max"), carry0 * jaws.carry_mult);
        EXPECT_FLOAT_EQ(limit(*pet, "drag_mass_max"), drag0 * jaws.drag_mult);
    }

    // Another writer (a life stage) sets new limits: the tier multiplies those.
    ej::Json& mouth = p1.species()["mouth"];
    mouth["carry_mass_max"] = 1.0;
    mouth["drag_mass_max"] = 6.0;
    tree->step();
    EXPECT_FLOAT_EQ(limit(p1, "carry_mass_max"), 1.0f * jaws.carry_mult);
    EXPECT_FLOAT_EQ(limit(p1, "drag_mass_max"), 6.0f * jaws.drag_mult);

    // A tier strong enough to lift anything still leaves the tug rope's handles dragged.
    shop().shop.chew[2].carry_mult = 50.0f;
    ASSERT_TRUE(shop().buy("big_chompers"));
    tree->step();
    auto* rope = dynamic_cast<TugRope*>(world->find_child("TugRope"));
    ASSERT_TRUE(rope && rope->handles.size() == 2 && rope->handles[0]);
    Prop& handle = *rope->handles[0];
    EXPECT_LT(limit(p2, "carry_mass_max"), handle.mass());
    auto* bite = p2.get_component_as<Bite>("bite");
    ASSERT_TRUE(bite->grab(handle));
    EXPECT_EQ(bite->mode, Bite::Mode::Drag);
    bite->drop();
    // Lighter things it does lift: a plank goes into the mouth.
    Prop* plank = Prop::spawn(*world, "plank", p2.global_position() + vec3(0, 0.5f, -0.8f));
    ASSERT_TRUE(bite->grab(*plank));
    EXPECT_EQ(bite->mode, Bite::Mode::Carry);
}

TEST_F(ShopTest, BuyingADigTierRenewsEveryDeepSpot) {
    start_yard();
    game().add_bones(100);
    ASSERT_TRUE(shop().buy("digger_claws"));
    ASSERT_EQ(deep_spots(), 3);
    DigSpot* first = shop()._deep.front().get();
    first->dig_up(nullptr);
    ASSERT_TRUE(first->dug());
    ASSERT_TRUE(shop().buy("mole_paws"));
    EXPECT_EQ(deep_spots(), 5);
    for (const auto& spot : shop()._deep) {
        ASSERT_TRUE(spot);
        EXPECT_FALSE(spot->dug());
        EXPECT_EQ(spot->name().rfind("DeepDigSpot", 0), 0u);
    }
    tree->step();
    EXPECT_EQ(tree->nodes_in_group("dig_spot").size(), 4u + 5u) << "the old ones are gone";
}

TEST_F(ShopTest, TheMenuLetsGoOfOnlyItsOwnLock) {
    start_yard({"--players=2"});
    PetPawn& p1 = *world->pawns[0];
    PetPawn& p2 = *world->pawns[1];
    // The pet bites the board's face.
    Board& board = *shop().board;
    const vec3 face = board.global_transform().xform({0.0f, 0.2f, 1.0f});
    p1.set_global_position(face);
    p1.look_at({board.global_position().x, face.y, board.global_position().z});
    p1.velocity = vec3(0.0f);
    tree->step();
    auto* bite = p1.get_component_as<Bite>("bite");
    EXPECT_EQ(bite->context_hint(), "[LMB] read the Bulletin Board");
    EXPECT_FALSE(bite->try_bite()) << "nothing is carried away";
    EXPECT_EQ(shop().menu_pawn.get(), &p1);
    EXPECT_TRUE(p1.control_locked.held_by(BulletinBoard::LOCK_HOLDER));
    EXPECT_EQ(count("opened_board"), 1);
    shop().open_menu(&p2);  // one menu at a time
    EXPECT_EQ(shop().menu_pawn.get(), &p1);

    // Something else locks the pet while it reads (it flops over): closing keeps that lock.
    p1.control_locked.hold("play_dead");
    shop().close_menu();
    EXPECT_FALSE(shop().menu_pawn);
    run_for(0.2);
    EXPECT_TRUE(p1.control_locked.held_by(BulletinBoard::LOCK_HOLDER)) << "not before 0.25 s";
    run_for(0.1);
    EXPECT_FALSE(p1.control_locked.held_by(BulletinBoard::LOCK_HOLDER));
    EXPECT_TRUE(p1.control_locked) << "the other hold stays";
    p1.control_locked.release("play_dead");

    // Opened again before the lock came back: the late release leaves the new menu's lock.
    shop().open_menu(&p1);
    shop().close_menu();
    run_for(0.1);
    shop().open_menu(&p1);
    run_for(0.3);
    EXPECT_TRUE(p1.control_locked.held_by(BulletinBoard::LOCK_HOLDER));
    shop().close_menu();

    // A pet in build mode gets no menu.
    p2.build_mode = true;
    shop().open_menu(&p2);
    EXPECT_FALSE(shop().menu_pawn);
}

TEST_F(ShopTest, TheChecksResetTakesEverythingBack) {
    start_yard();
    tree->step();
    PetPawn& pet = *world->pawn;
    const float carry0 = limit(pet, "carry_mass_max");
    game().add_bones(60);
    shop().buy("strong_jaws");
    shop().buy("digger_claws");
    shop().buy("fort_pack");
    tree->step();
    shop().reset_for_test();
    tree->step();
    EXPECT_FLOAT_EQ(limit(pet, "carry_mass_max"), carry0);
    EXPECT_EQ(deep_spots(), 0);
    EXPECT_EQ(props_of("tire"), 0);
    EXPECT_FALSE(game().extra().contains("bulletin_board"));
    EXPECT_FALSE(game().smells.contains("fort_plans"));
    game().add_bones(15);
    EXPECT_TRUE(shop().buy("strong_jaws")) << "the first tier sells again";
}
