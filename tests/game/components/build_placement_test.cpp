// Where a ghost may stand and how blueprints become placed build sites: snapping, the clearance
// test, stamping sets, the placed-site entries in Game.placed and the save.
#include <cmath>

#include "engine/core/math.h"
#include "engine/io/json.h"
#include "game/components/build_fixture.h"

using namespace build_test;
namespace ej = engine::json;
namespace em = engine::math;

namespace {

constexpr float QUARTER = em::PI / 2.0f;

struct BuildPlacement : BuildFixture {
    /// Demolishes the site under the aim through the component, as the held cancel does.
    bool demolish_at(vec3 p) {
        aim_at(p);
        build->update_ghost(bp("stick_wall"));
        return build->demolish_near_ghost();
    }
};

}  // namespace

// A wall placed, a second one snapped to it and placed there, then both demolished from the
// ghost: each row leaves Game.placed as it found it.
TEST_F(BuildPlacement, PlacesSnapsAndDemolishesByTable) {
    struct Row {
        const char* what;
        vec3 site;
        float site_rot;
        vec3 aim;
        float ghost_rot;
        bool found;
        vec3 pos;
        float rot;
    };
    const Row rows[] = {
        {"flush beside along x", {-6, 0, 4}, 0.0f, {-4.6f, 0, 4.1f}, 0.1f, true, {-4, 0, 4}, 0.0f},
        {"over its top stacks", {-6, 0, 4}, 0.0f, {-6.3f, 0, 4.0f}, 0.0f, true, {-6, 1, 4}, 0.0f},
        {"nothing within reach", {-6, 0, 4}, 0.0f, {-6, 0, 8}, 0.0f, false, {}, 0.0f},
        // Turned a quarter against the site: its depth and width swap, still flush.
        {"ghost turned 90",
         {-6, 0, 4},
         0.0f,
         {-4.6f, 0, 4.0f},
         QUARTER,
         true,
         {-4.9f, 0, 4},
         QUARTER},
        {"in front, along z", {6, 0, -4}, 0.0f, {6.2f, 0, -4.5f}, 0.0f, true, {6, 0, -4.2f}, 0.0f},
        // A turned site: its own x runs along the yard's -z; the ghost keeps its alignment.
        {"beside a turned site",
         {6, 0, -4},
         QUARTER,
         {6.1f, 0, -5.4f},
         QUARTER + 0.2f,
         true,
         {6, 0, -6},
         QUARTER},
    };
    const size_t start = game().placed.size();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Entries first = build->place_at(bp("stick_wall"), r.site, r.site_rot);
        ASSERT_EQ(first.size(), 1u);
        tree->step(1);
        std::optional<BuildMode::Snap> s = build->snap(r.aim, WALL, r.ghost_rot);
        ASSERT_EQ(s.has_value(), r.found);
        if (s) {
            expect_near(s->pos, r.pos, 1e-4f);
            EXPECT_NEAR(em::angle_difference(s->rot, r.rot), 0.0f, 1e-4f);
            EXPECT_EQ(s->site.get(), site_of(first[0]));
            EXPECT_TRUE(build->_is_clear(ghost_at(s->pos, s->rot), WALL));
            ASSERT_EQ(build->place_at(bp("stick_wall"), s->pos, s->rot).size(), 1u);
            tree->step(1);
            EXPECT_TRUE(demolish_at(r.pos));
        }
        EXPECT_TRUE(demolish_at(r.site));
        EXPECT_EQ(game().placed.size(), start);
    }
    // Nothing left near the ghost: nothing goes, and the pet says so.
    EXPECT_FALSE(demolish_at({-6, 0, 4}));
    EXPECT_EQ(bubble(), "nothing to tidy here");
}

// Aiming over a stack of two offers the top of the upper one, whichever was placed first, so
// that a third level fits (the lower one's top is where the upper one stands).
TEST_F(BuildPlacement, AStackOffersTheTopOfItsHighestSite) {
    for (bool upper_first : {false, true}) {
        SCOPED_TRACE(upper_first ? "upper placed first" : "lower placed first");
        const vec3 lower{2, 0, 8}, upper{2, 1, 8};
        Entries mine = build->place_at(bp("stick_wall"), upper_first ? upper : lower, 0.0f);
        for (auto& e : build->place_at(bp("stick_wall"), upper_first ? lower : upper, 0.0f))
            mine.push_back(e);
        tree->step(1);  // raised sites take their height
        std::optional<BuildMode::Snap> s = build->snap({2.3f, 0, 8.05f}, WALL, 0.0f);
        ASSERT_TRUE(s);
        expect_near(s->pos, {2, 2, 8}, 1e-4f);
        EXPECT_TRUE(build->_is_clear(ghost_at(s->pos, 0.0f), WALL));
        // The ghost itself: snapped, clear, cyan.
        aim_at({2.3f, 0, 8.05f});
        build->update_ghost(bp("stick_wall"));
        EXPECT_TRUE(build->_snapped);
        EXPECT_TRUE(build->_valid);
        expect_near(build->ghost_pose().origin, {2, 2.5f, 8}, 1e-4f);
        for (auto& e : mine) site_of(e)->demolish();
        tree->step(1);
    }
}

// What blocks a ghost: the static world and every build site, unbuilt ones too; what does not:
// touching a site, standing on one, props.
TEST_F(BuildPlacement, ClearanceByTable) {
    build->place_at(bp("stick_wall"), {3, 0, 9}, 0.0f);
    Prop::spawn(*world, "ball", {-3, 0.15f, 10});
    tree->step(2);
    struct Row {
        const char* what;
        vec3 bottom;
        float rot;
        bool clear;
    };
    const Row rows[] = {
        {"open lawn", {-3, 0, 8}, 0.0f, true},
        {"a loose ball does not block", {-3, 0, 10}, 0.0f, true},
        {"the picnic table", {-6, 0, -3}, 0.0f, false},
        {"inside the house", {0, 0, -14}, 0.0f, false},
        {"the fence", {0, 0, -16.5f}, 0.0f, false},
        {"half over the unbuilt wall", {3.5f, 0, 9}, 0.0f, false},
        {"flush beside it", {5, 0, 9}, 0.0f, true},
        {"on its top", {3, 1, 9}, 0.0f, true},
        {"crossing it turned 90", {3, 0, 9}, QUARTER, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(build->_is_clear(ghost_at(r.bottom, r.rot), WALL), r.clear) << r.what;

    // Site boxes: touching faces and a stacked box do not overlap; turning swaps the extents.
    const auto a = BuildMode::SiteBox::of({0, 0, 0}, 0.0f, WALL);
    EXPECT_FALSE(a.overlaps(BuildMode::SiteBox::of({2, 0, 0}, 0.0f, WALL)));
    EXPECT_FALSE(a.overlaps(BuildMode::SiteBox::of({0, 1, 0}, 0.0f, WALL)));
    EXPECT_TRUE(a.overlaps(BuildMode::SiteBox::of({0.5f, 0, 0}, QUARTER, WALL)));
    const auto turned = BuildMode::SiteBox::of({0, 0, 0}, QUARTER, WALL);
    EXPECT_NEAR(turned.hi.z, 0.85f, 1e-4f);
    EXPECT_NEAR(turned.hi.x, 0.02f, 1e-4f);  // never thinner than the least
}

// A set places each piece as its own site, its offsets turned with the set, each piece's yaw the
// set's plus its own; stamped twice, twelve sites.
TEST_F(BuildPlacement, StampsEveryPieceAsItsOwnSite) {
    const Json& tower = bp("lookout_tower");
    const Json& pieces = ej::array(tower, "stamp");
    ASSERT_EQ(pieces.size(), 6u);
    const size_t before = game().placed.size();

    Entries straight = build->place_at(tower, {13, 0, 2.5f}, 0.0f);
    ASSERT_EQ(straight.size(), 6u);
    EXPECT_EQ(placed_sites(), 6);
    tree->step(1);
    // The last piece, the raised floor, stands 1.0 m up once it is in the tree.
    GhostBlueprint* raised = site_of(straight.back());
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->bp_id, "stick_floor");
    EXPECT_NEAR(raised->global_position().y, 1.0f, 1e-5f);
    EXPECT_EQ(ej::array(save_json(), "placed").size(), before + 6);

    const float yaw = QUARTER;
    const vec3 at{-8, 0, 10};
    Entries turned = build->place_at(tower, at, yaw);
    ASSERT_EQ(turned.size(), 6u);
    EXPECT_EQ(placed_sites(), 12);
    EXPECT_EQ(game().placed.size(), before + 12);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Json& e = *turned[i];
        const vec3 o = ej::vec3(pieces[i], "offset", vec3(0.0f));
        // The offset turned a quarter: local +z goes to +x, local +x to -z.
        expect_near(
            {float(ej::num(e, "x", 0)), float(ej::num(e, "y", -1)), float(ej::num(e, "z", 0))},
            at + vec3(o.z, o.y, -o.x), 1e-4f);
        EXPECT_NEAR(ej::num(e, "rot", 0),
                    yaw + em::deg_to_rad(float(ej::num(pieces[i], "rot_deg", 0))), 1e-5);
        EXPECT_EQ(ej::text(e, "id"), ej::text(pieces[i], "piece_id"));
        EXPECT_FALSE(ej::flag(e, "done", true));
        EXPECT_EQ(game().placed[before + 6 + i], turned[i]);  // the very object
    }
}

// An empty set places nothing and says so instead of reporting a placing; a set's pieces that
// no pack defines, or that are sets themselves, are left out and the others placed.
TEST_F(BuildPlacement, ASetWithoutPiecesPlacesNothingAndSaysSo) {
    reg().blueprints.put("empty_set", Json{{"id", "empty_set"}, {"stamp", Json::array()}});
    reg().blueprints.put(
        "mixed_set",
        Json{{"id", "mixed_set"},
             {"stamp", Json::array({Json{{"piece_id", "mystery_bp_xyz"}},
                                    Json{{"piece_id", "lookout_tower"}}, Json("junk"),
                                    Json{{"piece_id", "stick_wall"}, {"offset", {1, 0}}}})}});
    const size_t before = game().placed.size();
    aim_at({-3, 0, 8});
    build->set_active(true);
    tree->step(1);

    EXPECT_TRUE(build->_place(bp("empty_set")).empty());
    EXPECT_EQ(game().placed.size(), before);
    EXPECT_EQ(events["placed:empty_set"], 0);
    EXPECT_EQ(bubble(), "nothing to build here!");
    EXPECT_TRUE(build->active);

    Entries mixed = build->place_at(bp("mixed_set"), {-3, 0, 8}, 0.0f);
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(ej::text(*mixed[0], "id"), "stick_wall");
    EXPECT_DOUBLE_EQ(ej::num(*mixed[0], "x", 0), -2.0);  // a short offset keeps its zeros

    // An ordinary blueprint: one entry, the event with its id, saved, and the mode left.
    Entries one = build->_place(bp("ball_pile"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(game().placed.size(), before + 2);
    EXPECT_EQ(events["placed:ball_pile"], 1);
    EXPECT_EQ(bubble(), "let's fetch stuff!");
    EXPECT_FALSE(build->active);
    EXPECT_FALSE(pet->build_mode);
    EXPECT_EQ(pet->speed_mult, 1.0f);
    EXPECT_EQ(ej::array(save_json(), "placed").size(), before + 2);
}

// A placed site and a stamped set come back after a restart with what was delivered, at their
// place, turn and height.
TEST_F(BuildPlacement, APlacedSiteSurvivesARestartWithItsDeliveries) {
    Entries wall = build->place_at(bp("stick_wall"), {-3, 0, 8}, 0.5f);
    build->place_at(bp("lookout_tower"), {13, 0, 2.5f}, 0.0f);
    GhostBlueprint* site = site_of(wall[0]);
    ASSERT_NE(site, nullptr);
    for (int i = 0; i < 2; ++i) site->deposit(*Prop::spawn(*world, "stick", {-3, 1, 8}));
    ASSERT_EQ(site->remaining_of("stick"), 1);

    restart();
    ASSERT_EQ(game().placed.size(), 7u);
    EXPECT_EQ(placed_sites(), 7);
    GhostBlueprint* again = site_of(game().placed[0]);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->bp_id, "stick_wall");
    EXPECT_EQ(again->remaining_of("stick"), 1);
    EXPECT_FALSE(again->wants("plank"));
    expect_near(again->global_position(), {-3, 0, 8}, 1e-5f);
    EXPECT_NEAR(again->global_rotation().y, 0.5f, 1e-5f);
    tree->step(1);
    GhostBlueprint* raised = site_of(game().placed.back());
    ASSERT_NE(raised, nullptr);
    EXPECT_NEAR(raised->global_position().y, 1.0f, 1e-5f);
    // One more stick still finishes what was begun.
    again->deposit(*Prop::spawn(*world, "stick", {-3, 1, 8}));
    EXPECT_TRUE(again->is_built());
    EXPECT_TRUE(ej::flag(*game().placed[0], "done", false));
}
