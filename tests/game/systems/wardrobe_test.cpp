// The wardrobe in the shipped yard: buying with too few and enough bones, two players wearing
// their own cosmetics and keeping them after a restart, the coat dye on the coat's own material
// and undyeing only what it dyed, broken save records repaired on read, and the menu driven by
// the pet's own buttons with its named lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/components/element_state.h"
#include "game/components/mouth_carry.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/wardrobe.h"
#include "game/wardrobe/wardrobe_station.h"
#include "systems_fixture.h"

using namespace grivvy;
namespace ej = engine::json;
using engine::Color;

namespace {

struct WardrobeTest : SystemsFixture {
    Wardrobe& wardrobe() {
        auto* w = dynamic_cast<Wardrobe*>(game().meta_node("wardrobe"));
        EXPECT_NE(w, nullptr);
        return *w;
    }
    PetPawn& pet(int i = 0) { return *world->pawns[size_t(i)]; }
    void restart(std::vector<std::string> args) {
        tree.reset();
        events.clear();
        start_yard(std::move(args));
        tree->step();
    }
    static engine::Node* holder(PetPawn& p, const std::string& slot) {
        engine::Node* on_head = p.head ? p.head->find_child("Wardrobe_" + slot) : nullptr;
        engine::Node* body = p.visual->child(0);
        return on_head ? on_head : body->find_child("Wardrobe_" + slot);
    }
    static std::shared_ptr<engine::StandardMaterial3D> coat(PetPawn& p) {
        return std::dynamic_pointer_cast<engine::StandardMaterial3D>(
            p.body_mesh->material_override());
    }
    void tap(PetPawn& p, const char* action) {
        auto& in = engine::InputMap::of(*tree);
        in.action_press(p.act(action));
        tree->step();
        in.action_release(p.act(action));
        tree->step();
    }
};

}  // namespace

TEST_F(WardrobeTest, TooFewBonesChangesNothing) {
    start_yard();
    tree->step();
    game().add_bones(2);
    const std::string save_before = save_text();
    EXPECT_FALSE(wardrobe().buy(pet(), "party_hat"));
    EXPECT_EQ(game().bones, 2);
    EXPECT_FALSE(wardrobe().is_owned(0, "party_hat"));
    EXPECT_EQ(save_text(), save_before);
    EXPECT_EQ(pet().bubble->text(), "1 more Bones to go!");
    EXPECT_FALSE(wardrobe().equip(pet(), "party_hat")) << "not owned";
    EXPECT_FALSE(wardrobe().buy(pet(), "no_such_item"));
}

TEST_F(WardrobeTest, TwoPlayersWearTheirOwnAndKeepThemAfterRestart) {
    start_yard({"--players=2"});
    tree->step();
    game().add_bones(100);
    // Both buy the hat and each pays; player 2 also wears sunglasses and a dye.
    wardrobe().activate(pet(0), "party_hat");
    wardrobe().activate(pet(1), "party_hat");
    wardrobe().activate(pet(1), "top_hat");
    wardrobe().activate(pet(1), "sunglasses");
    wardrobe().activate(pet(1), "dye_sky");
    const int hat = 3, top = 20, glasses = 8, sky = 15;
    EXPECT_EQ(game().bones, 100 - 2 * hat - top - glasses - sky);
    EXPECT_EQ(count("bought:party_hat"), 2);
    EXPECT_EQ(wardrobe().equipped_in(0, "head"), "party_hat");
    EXPECT_EQ(wardrobe().equipped_in(1, "head"), "top_hat") << "the later hat replaces the first";
    EXPECT_TRUE(wardrobe().is_owned(1, "party_hat"));

    restart({"--players=2"});
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        engine::Node* hat_holder = holder(pet(i), "head");
        ASSERT_NE(hat_holder, nullptr);
        EXPECT_GT(hat_holder->child_count(), 0);
    }
    EXPECT_EQ(wardrobe().equipped_in(0, "head"), "party_hat");
    EXPECT_EQ(wardrobe().equipped_in(1, "head"), "top_hat");
    EXPECT_EQ(holder(pet(0), "face"), nullptr);
    EXPECT_NE(holder(pet(1), "face"), nullptr);
    EXPECT_TRUE(CoatDye::same(coat(pet(1))->albedo_color, Color::hex("#8fd3ff")));
    EXPECT_FALSE(CoatDye::same(coat(pet(0))->albedo_color, Color::hex("#8fd3ff")));
}

TEST_F(WardrobeTest, ADyeRecoloursTheCoatAndUndyeingOnlyWhatItDyed) {
    start_yard();
    tree->step();
    PetPawn& p = pet();
    auto* state = p.get_component_as<ElementState>("element_state");
    ASSERT_NE(state, nullptr);
    const Color coat0 = coat(p)->albedo_color;
    // A part of another colour (the muzzle) that happens to be the dye's colour already.
    const Color mint = Color::hex("#98e8c1");
    auto* muzzle = dynamic_cast<engine::MeshInstance3D*>(p.head->find_child("Muzzle"));
    ASSERT_NE(muzzle, nullptr);
    auto accent =
        std::dynamic_pointer_cast<engine::StandardMaterial3D>(muzzle->material_override());
    ASSERT_NE(accent, coat(p));
    accent->albedo_color = mint;
    for (size_t i = 0; i < state->_mats.size(); ++i)
        if (state->_mats[i] == accent) state->_orig[i] = mint;

    game().add_bones(50);
    wardrobe().activate(p, "dye_minty");
    run_for(0.1);
    EXPECT_TRUE(CoatDye::same(coat(p)->albedo_color, mint));
    // The element state tints over the new colour: its clean colour for the coat is the dye.
    for (size_t i = 0; i < state->_mats.size(); ++i)
        if (state->_mats[i] == coat(p)) {
            EXPECT_TRUE(CoatDye::same(state->_orig[i], mint));
        }

    wardrobe().unequip(p, "coat");
    run_for(0.1);
    EXPECT_TRUE(CoatDye::same(coat(p)->albedo_color, coat0));
    EXPECT_TRUE(CoatDye::same(accent->albedo_color, mint)) << "never dyed, so never undyed";
}

TEST_F(WardrobeTest, BrokenSavedRecordsAreRepairedOnRead) {
    user_file("grivvy_save.json", R"({"version": 1, "extra": {"wardrobe": {"players": {
        "0": {"owned": "party_hat", "equipped": ["party_hat"]},
        "1": {"owned": ["party_hat", 7, null], "equipped": {"head": 5, "face": "sunglasses"}},
        "2": "junk"}}}})");
    start_yard({"--players=3"});
    tree->step();
    const Json& players = wardrobe().state()["players"];
    EXPECT_EQ(players["0"], Json::parse(R"({"owned": [], "equipped": {}})"));
    EXPECT_EQ(players["1"],
              Json::parse(R"({"owned": ["party_hat"], "equipped": {"face": "sunglasses"}})"));
    EXPECT_EQ(players["2"], Json::parse(R"({"owned": [], "equipped": {}})"));
    EXPECT_EQ(wardrobe().state()["version"], 1);
    EXPECT_EQ(holder(pet(1), "head"), nullptr);
    game().add_bones(10);
    EXPECT_TRUE(wardrobe().buy(pet(0), "party_hat"));
}

TEST_F(WardrobeTest, TheMenuFollowsThePetsOwnButtonsAndHoldsItsOwnLock) {
    start_yard();
    tree->step();
    PetPawn& p = pet();
    Wardrobe& w = wardrobe();
    int changes = 0;
    w.menu_changed.connect([&changes] { ++changes; });
    // A locked pet gets no menu.
    p.control_locked.hold("play_dead");
    w.station->offer_item(p);
    EXPECT_FALSE(w.menu_pawn);
    p.control_locked.release("play_dead");

    // The pet bites the station from its mirror's side.
    w.cursor = 0;
    WardrobeStation& station = *w.station;
    const glm::vec3 front = station.global_transform().xform({-0.55f, 0.2f, -0.9f});
    p.set_global_position(front);
    p.look_at(station.global_transform().xform({-0.55f, 0.2f, 0.0f}));
    p.velocity = glm::vec3(0.0f);
    tree->step();
    auto* bite = p.get_component_as<Bite>("bite");
    EXPECT_EQ(bite->context_hint(), "[LMB] dress up (Wardrobe)");
    EXPECT_FALSE(bite->try_bite());
    ASSERT_EQ(w.menu_pawn.get(), &p);
    EXPECT_TRUE(p.control_locked.held_by(Wardrobe::LOCK_HOLDER));
    EXPECT_EQ(changes, 1);
    tap(p, "move_back");  // within the first 0.25 s: ignored
    EXPECT_EQ(w.cursor, 0);
    run_for(0.3);
    tap(p, "move_forward");  // up from the top wraps to the last row
    EXPECT_EQ(w.cursor, int(w.order().size()) - 1);
    tap(p, "move_right");
    EXPECT_EQ(w.cursor, 0);
    // Paused, the menu stops and keeps its place.
    tree->set_paused(true);
    tap(p, "move_back");
    EXPECT_EQ(w.cursor, 0);
    tree->set_paused(false);
    // Something else dropping every hold does not end the menu's lock.
    p.control_locked.clear();
    tree->step();
    EXPECT_TRUE(p.control_locked.held_by(Wardrobe::LOCK_HOLDER));
    // Bite buys and wears the first item (the party hat); bark closes.
    game().add_bones(5);
    tap(p, "bite");
    EXPECT_TRUE(w.is_equipped(0, w.order()[0]));
    tap(p, "bark");
    EXPECT_FALSE(w.menu_pawn);
    EXPECT_FALSE(p.control_locked);
    EXPECT_EQ(p.bubble->text(), "*looking fabulous*");
}
