/*
 * Follows a build site through its life: locked or open, taking deliveries, turning into a
 * structure, being saved and being demolished. The SiteTest cases use a tiny pack on a plain root
 * and make either level sites or placed sites, the latter sharing a save entry with the game. They
 * hand props to deposit() and then read counts, label, groups, sounds, events and the written
 * save. The SiteWorldTest cases start the real world to check spawning, restarts and label
 * visibility. Freeing is queued, so a taken prop or a demolished site stays in memory until the
 * next step, and several tests work within that gap.
 */
#include "game/world/ghost_blueprint.h"

#include <map>

#include "engine/physics/bodies.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/prop.h"
#include "world_fixture.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

constexpr const char* ITEMS = R"({"items": [
    {"id": "stick", "name": "Stick", "shape": "box", "size": [0.06, 0.06, 0.8], "mass": 0.3},
    {"id": "plank", "name": "Plank", "shape": "box", "size": [1.4, 0.06, 0.28], "mass": 2.5},
    {"id": "ball", "name": "Ball", "shape": "sphere", "size": [0.15], "mass": 0.2}
]})";

// The records differ in what they exercise. "doghouse" is locked behind a smell and names its
// reward; "pile" is open, names no reward and pours a fill. "empty" needs nothing and has no name,
// and "odd_smell" waits for a smell that has no item record. "wall" and "set" are the two kinds
// that get no level site.
constexpr const char* BLUEPRINTS = R"({"blueprints": [
    {"id": "doghouse", "name": "Stick Doghouse", "needs": {"stick": 4, "plank": 2},
     "footprint": [1.8, 1.5, 1.6], "unlocked_by_smell": "stick", "visual": "house",
     "sign": "MY HOUSE", "reward_bones": 10},
    {"id": "pile", "name": "Ball Pile", "needs": {"ball": 2}, "footprint": [1.4, 0.8, 1.4],
     "visual": "ring", "fill_item": "ball", "fill_count": 3},
    {"id": "empty", "needs": {}},
    {"id": "odd_smell", "needs": {"ball": 1}, "unlocked_by_smell": "not_an_item"},
    {"id": "wall", "needs": {"stick": 3}, "footprint": [2.0, 1.0, 0.2], "build_only": true},
    {"id": "set", "stamp": [{"piece_id": "wall"}]}
]})";

/// A site that notes the sounds it plays instead of playing them.
class ListeningSite : public GhostBlueprint {
  public:
    // Sound name and pitch, oldest first, so the last entry is the most recent sound.
    std::vector<std::pair<std::string, float>> sounds;

  protected:
    void play_sound(const std::string& sound, float pitch) override {
        sounds.emplace_back(sound, pitch);
    }
};

/// Sites on a plain root, on a tiny pack of this test's own.
struct SiteTest : WorldFixture {
    engine::Node3D* root = nullptr;
    std::vector<std::string> toasts;
    std::vector<std::string> events;

    void SetUp() override {
        WorldFixture::SetUp();
        // Both files are put in place before start_plain(), so the sites made later find this
        // pack's records.
        base("items.json", ITEMS);
        base("blueprints.json", BLUEPRINTS);
        root = start_plain();
        // Connected after the start, so the two lists hold only what the test itself causes.
        game().toast.connect([this](const std::string& t, engine::Color) { toasts.push_back(t); });
        game().game_event.connect(
            [this](const std::string& name, const Json&) { events.push_back(name); });
    }

    // Id and position are set before add_child(), because a site whose blueprint is already
    // recorded as built raises its structure on entering the tree. The root owns the site; the
    // returned pointer is only borrowed.
    ListeningSite* level(const char* id, glm::vec3 at = {0, 0, 0}) {
        auto site = std::make_unique<ListeningSite>();
        site->setup(id);
        site->set_position(at);
        return root->add_child(std::move(site));
    }
    /// A placed site whose entry is also in Game::placed, as build mode leaves it.
    ListeningSite* placed(const char* id, glm::vec3 at = {3, 0, 0}, Json extra = Json::object()) {
        auto entry = std::make_shared<Json>(
            Json{{"id", id}, {"x", at.x}, {"y", at.y}, {"z", at.z}, {"rot", 0.0}, {"done", false}});
        // Keys in `extra` replace the defaults, so {"done", true} overrides the false above.
        for (auto& [k, v] : extra.items()) (*entry)[k] = v;
        // The game's list and the site hold the same object, not copies. Counts the site writes
        // into it are therefore what the next save contains.
        game().placed.push_back(entry);
        auto site = std::make_unique<ListeningSite>();
        site->setup(id, entry);
        // The node starts on the ground whatever height the entry holds, as the world does with a
        // raised entry during its first frame.
        site->set_position({at.x, 0.0f, at.z});
        return root->add_child(std::move(site));
    }
    Prop* prop(const char* id, glm::vec3 at = {0, 1, 0}) { return Prop::spawn(*root, id, at); }
    // Props already queued for deletion are left out, so one that a site has just taken drops out
    // of the count without a step.
    int props_of(const std::string& id) const {
        int n = 0;
        for (auto& c : root->children())
            if (auto* p = dynamic_cast<Prop*>(c.get()); p && p->item_id == id)
                n += !p->is_queued_for_deletion();
        return n;
    }
    // Gives an empty text when there is no label, as on a finished site.
    std::string label(const GhostBlueprint* s) const { return s->_label ? s->_label->text() : ""; }
};

}  // namespace

// ---- setup ----

TEST_F(SiteTest, SetupNamesJoinsAndCountsFromTheNeeds) {
    GhostBlueprint* site = level("doghouse");
    EXPECT_EQ(site->name(), "Blueprint_doghouse");
    EXPECT_TRUE(site->is_in_group("blueprint"));
    EXPECT_TRUE(site->is_in_group("build_site"));
    EXPECT_EQ(site->remaining, (GhostBlueprint::Counts{{"stick", 4}, {"plank", 2}}));
    EXPECT_EQ(site->total(), 6);
    EXPECT_EQ(site->footprint(), glm::vec3(1.8f, 1.5f, 1.6f));
    // The look: ghost box of the footprint, a near-empty fill, a label hidden until checked.
    ASSERT_TRUE(site->ghost && site->_fill && site->_label);
    // Half the footprint's height of 1.5, so the ghost box stands on the ground.
    EXPECT_FLOAT_EQ(site->ghost->position().y, 0.75f);
    EXPECT_FALSE(site->ghost->cast_shadow());
    // Not quite 0, since a scale of zero would leave the transform without an inverse.
    EXPECT_FLOAT_EQ(site->_fill->scale().y, 0.01f);
    // 0.6 m above the top of the 1.5 m footprint.
    EXPECT_FLOAT_EQ(site->_label->position().y, 2.1f);
    EXPECT_FALSE(site->_label->visible());
    // While locked, the label names only the smell to look for, not what can be built.
    EXPECT_EQ(label(site), "?\nSniff: Stick");

    // A blueprint no pack defines: the default footprint, wanting nothing.
    GhostBlueprint* unknown = level("nobody_defines_this");
    EXPECT_TRUE(unknown->bp().empty());
    EXPECT_EQ(unknown->footprint(), glm::vec3(1.5f, 1.2f, 1.5f));
    EXPECT_FALSE(unknown->wants("stick"));
    EXPECT_EQ(label(unknown), "nobody_defines_this");
    // A smell without an item record reads as the placeholder's name.
    EXPECT_EQ(label(level("odd_smell")), "?\nSniff: Mystery Thing");
}

TEST_F(SiteTest, LevelSitesOfPiecesAndSetsSkipThemselvesButPlacedPiecesStand) {
    GhostBlueprint* wall = level("wall");
    GhostBlueprint* set = level("set");
    for (GhostBlueprint* s : {wall, set}) {
        EXPECT_TRUE(s->is_skipped());
        EXPECT_FALSE(s->is_in_group("build_site"));
        EXPECT_FALSE(s->is_in_group("blueprint"));
        // A skipped site does not even create its ghost, fill or label.
        EXPECT_EQ(s->child_count(), 0);
    }
    // The same "wall" record as above, but now with an entry behind it. Being build-only bars the
    // level site, not a placed one.
    GhostBlueprint* piece = placed("wall");
    EXPECT_EQ(piece->name(), "Placed_wall");
    EXPECT_TRUE(piece->wants("stick"));
    tree->step();
    EXPECT_EQ(root->find_child("GhostBlueprint"), nullptr);
    EXPECT_EQ(tree->nodes_in_group("build_site"), std::vector<engine::Node*>{piece});
}

// ---- deliveries ----

TEST_F(SiteTest, DepositTakesOnlyWantedPropsOfAnOpenSite) {
    struct Case {
        const char* what;
        bool smell_known;
        const char* item;  // null: a plain rigid body, not a prop
        int sticks_left;
        bool body_freed;
    };
    // The first three rows each fail one condition: being a prop, being wanted, or the site being
    // open. The last row meets all three.
    const Case cases[] = {
        {"not a prop", true, nullptr, 4, false},
        {"unwanted item", true, "ball", 4, false},
        {"locked site", false, "stick", 4, false},
        {"wanted", true, "stick", 3, true},
    };
    for (const Case& c : cases) {
        // The game lives on from row to row, so the smells start afresh. They are set before the
        // site is made, which then comes up already open or locked.
        game().smells.clear();
        if (c.smell_known) game().smells.add("stick");
        ListeningSite* site = level("doghouse");
        engine::RigidBody3D* body = c.item ? static_cast<engine::RigidBody3D*>(prop(c.item))
                                           : root->make_child<engine::RigidBody3D>("NotAProp");
        site->deposit(*body);
        EXPECT_EQ(site->remaining_of("stick"), c.sticks_left) << c.what;
        EXPECT_EQ(body->is_queued_for_deletion(), c.body_freed) << c.what;
        EXPECT_EQ(site->sounds.size(), c.body_freed ? 1u : 0u) << c.what;
        if (c.body_freed) {
            EXPECT_EQ(label(site), "Stick Doghouse\nStick  1 / 4\nPlank  0 / 2") << c.what;
            // The fill's height is the delivered share of the footprint's: one of six items at 1.5
            // m gives 0.25 m.
            EXPECT_NEAR(site->_fill->scale().y, 1.5f / 6.0f, 1e-5f);
        }
        // Clears this row's site away before the next one makes another at the same spot.
        site->queue_free();
        tree->step();
    }
}

TEST_F(SiteTest, ABodyAlreadyOnItsWayOutCountsOnce) {
    game().smells.add("stick");
    GhostBlueprint* a = level("doghouse");
    GhostBlueprint* b = level("doghouse", {5, 0, 0});
    Prop* stick = prop("stick");
    a->deposit(*stick);
    // The same body again, at the same site or another one, in the same frame.
    a->deposit(*stick);
    b->deposit(*stick);
    // No step has run, so `stick` is still a valid object. What keeps it from counting again is
    // that it is already queued for deletion.
    EXPECT_EQ(a->remaining_of("stick"), 3);
    EXPECT_EQ(b->remaining_of("stick"), 4);
    // Queued by something else (the toy box storing it, a reload): not taken either.
    Prop* other = prop("stick");
    other->queue_free();
    b->deposit(*other);
    EXPECT_EQ(b->remaining_of("stick"), 4);
}

TEST_F(SiteTest, ALockedSiteOpensWithItsSmellAndTakesTheNextOne) {
    GhostBlueprint* site = level("doghouse");
    EXPECT_FALSE(site->unlocked());
    EXPECT_FALSE(site->wants("stick"));
    // The material is fetched before the smell is found and checked again afterwards, so the ghost
    // has to be recoloured in place and not given a new material.
    auto* ghost_mat =
        dynamic_cast<engine::StandardMaterial3D*>(site->ghost->material_override().get());
    ASSERT_NE(ghost_mat, nullptr);
    EXPECT_FLOAT_EQ(ghost_mat->albedo_color.a, 0.12f);
    // The smell arrives while the site already stands. Ghost and label must follow at once, since
    // no step runs before the checks.
    game().discover_smell("stick");
    EXPECT_TRUE(site->wants("stick"));
    EXPECT_FLOAT_EQ(ghost_mat->albedo_color.a, 0.22f);
    EXPECT_EQ(label(site), "Stick Doghouse\nStick  0 / 4\nPlank  0 / 2");
    site->deposit(*prop("stick"));
    EXPECT_EQ(site->remaining_of("stick"), 3);
}

TEST_F(SiteTest, EachDeliveryPopsHigher) {
    game().smells.add("stick");
    ListeningSite* site = level("doghouse");
    for (const char* id : {"stick", "plank", "stick"}) site->deposit(*prop(id));
    ASSERT_EQ(site->sounds.size(), 3u);
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(site->sounds[n].first, "pop");
        // The pitch rises 0.08 for each item delivered, whatever its kind: 1.08, 1.16, then 1.24.
        // The plank in between does not restart the count.
        EXPECT_NEAR(site->sounds[n].second, 1.0f + 0.08f * float(n + 1), 1e-5f);
    }
}

// ---- completion ----

TEST_F(SiteTest, CompletionRecordsPaysAndToastsBeforeRaisingBuilt) {
    ListeningSite* site = level("pile", {2, 0, 1});
    const int bones_before = game().bones;
    // Filled inside the event handler, so it shows the state at the moment "built:pile" is raised.
    // Checks after deposit() would see only the end result and miss a wrong order.
    struct Seen {
        bool recorded = false, left_blueprint = false, has_structure = false;
        int bones = 0;
        size_t toasts = 0;
    } seen;
    game().game_event.connect([&](const std::string& name, const Json&) {
        if (name != "built:pile") return;
        seen.recorded = game().built.contains("pile");
        seen.left_blueprint = !site->is_in_group("blueprint");
        seen.bones = game().bones;
        // The list is filled by the handler connected in SetUp, so a size of 1 here means the
        // toast came before the event.
        seen.toasts = toasts.size();
        for (auto& c : site->children())
            seen.has_structure |= dynamic_cast<engine::StaticBody3D*>(c.get()) != nullptr;
    });
    site->deposit(*prop("ball"));
    EXPECT_FALSE(site->is_built());
    // One of two balls is not enough: a partial delivery raises no event.
    EXPECT_TRUE(events.empty());
    site->deposit(*prop("ball"));

    // The last delivery completes the site within deposit() itself; no step is needed.
    EXPECT_TRUE(site->is_built());
    EXPECT_EQ(events, std::vector<std::string>{"built:pile"});
    EXPECT_TRUE(seen.recorded);
    EXPECT_TRUE(seen.left_blueprint);
    EXPECT_TRUE(seen.has_structure);
    // No reward_bones: 5, with two blanks before the plus sign.
    EXPECT_EQ(seen.bones, bones_before + 5);
    ASSERT_EQ(seen.toasts, 1u);
    EXPECT_EQ(toasts.back(), "You built the Ball Pile!  +5 bones");
    EXPECT_EQ(site->sounds.back().first, "fanfare");
    // A finished site leaves "blueprint" but stays in "build_site", which it leaves only when it
    // is demolished.
    EXPECT_TRUE(site->is_in_group("build_site"));
    // The pointers are cleared as well, so later code meets null and not a freed node.
    EXPECT_FALSE(site->_label || site->ghost || site->_fill);
    EXPECT_EQ(site->find_child("Ghost"), nullptr);
    // The "built:" event saved the game, so the completion is permanent.
    EXPECT_EQ(ej::array(save_json(), "built"), Json::array({"pile"}));
    // It springs up from a flat pop and settles at full size.
    EXPECT_FLOAT_EQ(site->scale().y, 0.2f);
    run_for(0.7);
    EXPECT_NEAR(site->scale().y, 1.0f, 1e-4f);
    // Built: it wants nothing more, and a label refresh does nothing.
    EXPECT_FALSE(site->wants("ball"));
    site->refresh_label();
    EXPECT_FALSE(site->_label);
}

TEST_F(SiteTest, ARingPoursItsFillInColoursOfItsOwn) {
    GhostBlueprint* site = level("pile", {2, 0, 1});
    site->deposit(*prop("ball"));
    site->deposit(*prop("ball"));
    tree->step();  // the delivered balls go
    // Two balls were delivered and three are poured, so 3 means that the delivered ones are gone
    // and the whole fill is there.
    ASSERT_EQ(props_of("ball"), 3);
    std::set<engine::Material*> mats;
    for (auto& c : root->children()) {
        auto* p = dynamic_cast<Prop*>(c.get());
        if (!p) continue;
        glm::vec3 d = p->global_position() - glm::vec3(2, 0, 1);
        // The bound comes to 0.7, half of the 1.4 m footprint, so the balls start inside the ring.
        EXPECT_LE(std::abs(d.x), 0.5f + 0.2f);
        auto* mesh = dynamic_cast<engine::MeshInstance3D*>(p->child(1));
        ASSERT_NE(mesh, nullptr);
        mats.insert(mesh->material_override().get());
    }
    // The set holds material addresses. Three of them for three balls means that no two share a
    // material, and the next check rules out a ball without an override.
    EXPECT_EQ(mats.size(), 3u);
    EXPECT_EQ(mats.count(nullptr), 0u);
}

TEST_F(SiteTest, SilentBuildOnEnteringPaysAndRaisesNothing) {
    // Recorded before the site exists, as after loading a save in which it was finished.
    game().built.add("doghouse");
    const int bones = game().bones;
    GhostBlueprint* site = level("doghouse");
    EXPECT_TRUE(site->is_built());
    EXPECT_FALSE(site->is_in_group("blueprint"));
    EXPECT_EQ(game().bones, bones);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(site->scale(), glm::vec3(1.0f));
    // Only the structure and its sign are left of it.
    tree->step();
    for (const char* part : {"Ghost", "Fill", "Label"})
        EXPECT_EQ(site->find_child(part), nullptr) << part;
    EXPECT_NE(site->find_child("Sign"), nullptr);
    // Its counts still hold the full needs, yet it takes nothing more.
    EXPECT_EQ(site->remaining_of("stick"), 4);
    game().smells.add("stick");
    // The smell is known and the counts are still full, so it is being built that makes the site
    // refuse.
    EXPECT_FALSE(site->wants("stick"));
    Prop* stick = prop("stick");
    site->deposit(*stick);
    EXPECT_FALSE(stick->is_queued_for_deletion());

    // A placed site goes by the "done" flag in its own entry; "pile" was never added to the built
    // record here.
    GhostBlueprint* done = placed("pile", {4, 0, 0}, {{"done", true}});
    EXPECT_TRUE(done->is_built());
    EXPECT_EQ(game().bones, bones);
}

TEST_F(SiteTest, EmptyNeedsNeverComplete) {
    GhostBlueprint* site = level("empty");
    // With nothing needed, nothing is ever missing. Completion therefore must not follow from
    // empty counts alone, or this site would be finished from the start.
    EXPECT_EQ(site->total(), 0);
    site->deposit(*prop("stick"));
    EXPECT_FALSE(site->is_built());
    // Without a name in the record, the label falls back to the id.
    EXPECT_EQ(label(site), "empty");
}

// ---- placed sites and the save ----

TEST_F(SiteTest, PlacedSiteWritesItsCountsIntoItsEntryAndSaves) {
    game().smells.add("stick");
    GhostBlueprint* site = placed("doghouse");
    std::shared_ptr<Json> entry = site->entry;
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry, game().placed.back());
    // The counts are first written on a delivery; until then the needs alone say what is missing.
    EXPECT_FALSE(entry->contains("remaining"));
    site->deposit(*prop("stick"));
    site->deposit(*prop("stick"));
    EXPECT_EQ((*entry)["remaining"], (Json{{"stick", 2}, {"plank", 2}}));
    // Kept in a local so that `saved` can refer into it for the checks that follow.
    const Json file = save_json();
    const Json& saved = ej::array(file, "placed");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(ej::object(saved[0], "remaining"), (Json{{"plank", 2}, {"stick", 2}}));
    // A level site saves nothing on delivery.
    level("doghouse")->deposit(*prop("stick"));
    EXPECT_EQ(ej::array(save_json(), "placed").size(), 1u);
}

TEST_F(SiteTest, SavedCountsAreReadWithCare) {
    // Real numbers come back from the file; stale keys are ignored, missing ones start full,
    // nonsense is kept within 0..need.
    GhostBlueprint* site = placed(
        "doghouse", {3, 0, 0}, {{"remaining", {{"stick", 2.0}, {"gone_item", 9}, {"plank", -4}}}});
    // 2.0 is read as 2, -4 is raised to 0, and "gone_item" is dropped because the blueprint does
    // not need it.
    EXPECT_EQ(site->remaining, (GhostBlueprint::Counts{{"stick", 2}, {"plank", 0}}));
    GhostBlueprint* other =
        placed("doghouse", {6, 0, 0}, {{"remaining", {{"stick", 99}, {"plank", "x"}}}});
    // 99 is cut down to the need of 4. "x" is not a number, so plank starts full at 2.
    EXPECT_EQ(other->remaining, (GhostBlueprint::Counts{{"stick", 4}, {"plank", 2}}));
    EXPECT_EQ(other->total(), 6);
}

// ---- demolition ----

TEST_F(SiteTest, DemolishingAPlacedSiteRefundsWhatWentInAndForgetsTheEntry) {
    // Taken before placed() adds its entry, so demolishing has to bring the list back to this
    // size.
    const size_t placed_before = game().placed.size();
    ListeningSite* site = placed("pile");
    site->deposit(*prop("ball"));
    // Removes the delivered ball for good; the one found after the demolition is therefore the
    // refund.
    tree->step();
    ASSERT_EQ(props_of("ball"), 0);
    site->demolish();
    // One ball went in, so one comes back, although the blueprint needs two.
    EXPECT_EQ(props_of("ball"), 1);
    EXPECT_EQ(game().placed.size(), placed_before);
    EXPECT_TRUE(ej::array(save_json(), "placed").empty());
    // The site leaves the group at once and is freed only by the next step.
    EXPECT_FALSE(site->is_in_group("build_site"));
    EXPECT_EQ(site->sounds.back(), (std::pair<std::string, float>{"pop", 0.6f}));
    tree->step();
    EXPECT_EQ(root->find_child("Placed_pile"), nullptr);
}

TEST_F(SiteTest, DemolishingABuiltSiteRefundsItsFullNeedsOnceAndForgetsItWasBuilt) {
    game().built.add("doghouse");
    // Saved first, so that the file does list the doghouse. Finding it gone afterwards shows that
    // demolish() writes the save itself.
    game().save_game();
    GhostBlueprint* site = level("doghouse", {1, 0, 1});
    ASSERT_TRUE(site->is_built());
    // Two demolish holds in the same frame (two players) take it down once.
    site->demolish();
    site->demolish();
    // This site was built without deliveries and its remaining counts still read 4 and 2. A refund
    // of need minus remaining would give nothing, so a built site has to pay back its needs
    // directly.
    EXPECT_EQ(props_of("stick"), 4);
    EXPECT_EQ(props_of("plank"), 2);
    EXPECT_FALSE(game().built.contains("doghouse"));
    EXPECT_TRUE(ej::array(save_json(), "built").empty());
    // Stacked 0.25 m apart and thrown up and outward.
    std::vector<float> heights;
    // The children come in the order they were spawned, which lets the index stand for the height:
    // 0.6 m for the first and 1.85 m for the sixth. No step has run, so these are still the
    // starting values.
    for (auto& c : root->children())
        if (auto* p = dynamic_cast<Prop*>(c.get())) {
            heights.push_back(p->global_position().y);
            EXPECT_FLOAT_EQ(p->linear_velocity().y, 3.0f);
        }
    ASSERT_EQ(heights.size(), 6u);
    for (size_t i = 0; i < heights.size(); ++i)
        EXPECT_NEAR(heights[i], 0.6f + 0.25f * float(i), 1e-4f);
    // A site taken down takes no deliveries in what is left of the frame.
    EXPECT_FALSE(site->wants("stick"));
}

TEST_F(SiteTest, DemolishingAnUnbuiltLevelSiteOrOneWithoutNeeds) {
    game().smells.add("stick");
    GhostBlueprint* site = level("doghouse");
    site->deposit(*prop("stick"));
    site->deposit(*prop("plank"));
    tree->step();
    site->demolish();
    EXPECT_EQ(props_of("stick"), 1);
    EXPECT_EQ(props_of("plank"), 1);

    GhostBlueprint* empty = level("empty");
    empty->demolish();
    tree->step();
    // Still the two refunded props: a site without needs gives nothing back.
    EXPECT_EQ(props_of("stick") + props_of("plank"), 2);
    EXPECT_TRUE(tree->nodes_in_group("build_site").empty());
}

// ---- in the world, on the shipped data ----

struct SiteWorldTest : WorldFixture {
    // Gives null when the name is not found or belongs to another type. `world` has to be there
    // first, so call it after start_world().
    GhostBlueprint* site(const std::string& name) {
        return dynamic_cast<GhostBlueprint*>(world->find_child(name));
    }
};

TEST_F(SiteWorldTest, TheWorldMakesALevelSitePerOrdinaryBlueprintAtItsSpot) {
    start_world();
    // A few frames pass first, so that skipped sites have time to leave the tree.
    run_for(0.05);
    GhostBlueprint* doghouse = site("Blueprint_stick_doghouse");
    ASSERT_NE(doghouse, nullptr);
    EXPECT_EQ(doghouse->global_position(), glm::vec3(-10.0f, 0.0f, -10.8f));
    EXPECT_EQ(doghouse->remaining, (GhostBlueprint::Counts{{"stick", 4}, {"plank", 2}}));
    EXPECT_NE(site("Blueprint_ball_pile"), nullptr);
    // These two blueprints get no level site, unlike the two above.
    EXPECT_EQ(site("Blueprint_stick_wall"), nullptr);
    EXPECT_EQ(site("Blueprint_lookout_tower"), nullptr);
    for (engine::Node* n : tree->nodes_in_group("build_site"))
        EXPECT_FALSE(dynamic_cast<GhostBlueprint*>(n)->is_skipped());
}

TEST_F(SiteWorldTest, APlacedSiteKeepsItsCountsAcrossARestartWhileALevelSiteStartsOver) {
    start_world();
    game().smells.add("stick");
    auto entry = std::make_shared<Json>(Json{{"id", "stick_doghouse"},
                                             {"x", 2.0},
                                             {"y", 0.0},
                                             {"z", 9.0},
                                             {"rot", 0.5},
                                             {"done", false}});
    // Spawning and saving are separate matters: the entry has to be in this list to be written to
    // the file, whether or not a node stands for it.
    game().placed.push_back(entry);
    auto* placed = dynamic_cast<GhostBlueprint*>(world->spawn_placed(entry));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->entry, entry);
    EXPECT_NEAR(placed->rotation().y, 0.5f, 1e-6f);
    GhostBlueprint* lvl = site("Blueprint_stick_doghouse");
    // Both sites get the same two sticks, so what differs after the restart comes only from one
    // being placed and the other not.
    for (int i = 0; i < 2; ++i) {
        placed->deposit(*Prop::spawn(*world, "stick", {2, 1, 9}));
        lvl->deposit(*Prop::spawn(*world, "stick", {-10, 1, -10}));
    }
    game().save_game();

    // Destroys the whole world, so `placed` and `lvl` dangle from here on and the sites are looked
    // up again by name.
    tree.reset();
    start_world();
    GhostBlueprint* again = site("Placed_stick_doghouse");
    ASSERT_NE(again, nullptr);
    // The restored site shares its entry with the list again, so later deliveries reach the save
    // as before.
    EXPECT_EQ(again->entry, game().placed.at(0));
    EXPECT_EQ(again->remaining_of("stick"), 2);
    EXPECT_NEAR(again->rotation().y, 0.5f, 1e-6f);
    EXPECT_EQ(again->_label->text(), "Stick Doghouse\nStick  2 / 4\nPlank  0 / 2");
    // Back to the full need of 4: a level site's counts are not kept in the save.
    EXPECT_EQ(site("Blueprint_stick_doghouse")->remaining_of("stick"), 4);
}

TEST_F(SiteWorldTest, ARaisedEntryTakesItsHeightAfterTheFrameAndUnknownIdsStaySaved) {
    start_world();
    auto raised = std::make_shared<Json>(
        Json{{"id", "stick_floor"}, {"x", 13.0}, {"y", 1.0}, {"z", 2.5}, {"rot", 0.0}});
    auto* floor = dynamic_cast<GhostBlueprint*>(world->spawn_placed(raised));
    ASSERT_NE(floor, nullptr);
    // On the ground for the first frame although the entry says 1.0; the step below lifts it.
    EXPECT_FLOAT_EQ(floor->global_position().y, 0.0f);
    tree->step();
    EXPECT_FLOAT_EQ(floor->global_position().y, 1.0f);

    auto unknown = std::make_shared<Json>(Json{{"id", "mystery_bp_xyz"}, {"x", 0.0}, {"z", 0.0}});
    game().placed.push_back(unknown);
    // No node is made for an id that no pack defines, but the entry is left in the list, and the
    // next save writes it out again.
    EXPECT_EQ(world->spawn_placed(unknown), nullptr);
    game().save_game();
    EXPECT_EQ(ej::text(ej::array(save_json(), "placed").at(0), "id"), "mystery_bp_xyz");
}

TEST_F(SiteWorldTest, LabelsShowToPetsNearbyAndToBuildersOfOpenSites) {
    start_world();
    PetPawn* pet = world->pawn.get();
    ASSERT_NE(pet, nullptr);
    game().smells.add("ball");
    GhostBlueprint* open = site("Blueprint_ball_pile");     // open with "ball" known
    GhostBlueprint* locked = site("Blueprint_crate_fort");  // waits for "box"
    ASSERT_TRUE(open && locked && !locked->unlocked());
    // No step runs before the run_for() below, so the pet is still at this point when the
    // distances are checked.
    const glm::vec3 p = pet->global_position();

    // Being near is enough even for a locked site. The label shows at 9.9 m and not at 10 m, so
    // the limit lies between the two.
    locked->set_position({p.x + 9.9f, 0.0f, p.z});
    EXPECT_TRUE(locked->label_wanted());
    locked->set_position({p.x, 5.0f, p.z + 10.0f});  // flat distance: the height does not count
    EXPECT_FALSE(locked->label_wanted());

    open->set_position({p.x - 12.0f, 0.0f, p.z});
    // Open but 12 m away, so outside build mode the label stays hidden.
    EXPECT_FALSE(open->label_wanted());
    pet->build_mode = true;
    EXPECT_TRUE(open->label_wanted());
    // Build mode adds the open sites only; a locked one still needs a pet close by.
    EXPECT_FALSE(locked->label_wanted());
    // The frame callback follows within a tick; the fill stays visible either way.
    run_for(0.3);
    EXPECT_TRUE(open->_label->visible());
    EXPECT_FALSE(locked->_label->visible());
    EXPECT_TRUE(locked->_fill->visible());
}
