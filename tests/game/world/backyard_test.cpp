#include <algorithm>
#include <map>
#include <set>

#include "engine/core/plugins.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh_instance3d.h"
#include "engine/scene/world_environment.h"
#include "game/world/prop.h"
#include "game/world/yard_layout.h"
#include "world_fixture.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

// ---- fixture systems and yard events, registered in this test program only ----

/// What the fixture system saw when the world attached it.
struct AttachSeen {
    bool called = false;
    bool inside_tree = false;
    bool parent_is_world = false;
    std::string name_on_enter;
    int world_children = 0;
    int props_before = 0;
};
AttachSeen attach_seen;

class AaFixture : public engine::Node, public AttachesToWorld {
  protected:
    void enter_tree() override { attach_seen.name_on_enter = name(); }

  public:
    void attach(Backyard& world) override {
        attach_seen.called = true;
        attach_seen.inside_tree = is_inside_tree();
        attach_seen.parent_is_world = parent() == &world;
        // Level sites of build-only blueprints are on their way out already.
        for (auto& c : world.children()) {
            attach_seen.world_children += !c->is_queued_for_deletion();
            attach_seen.props_before += dynamic_cast<Prop*>(c.get()) != nullptr;
        }
    }
};
/// A system without attach: only added.
class ZzPlainThing : public engine::Node {};

/// A yard event that notes when it was set up and where it stood when it entered.
class EventFixture : public engine::Node3D, public YardEventScript {
  public:
    void setup(const Json& record) override {
        set_name("Event_" + ej::text(record, "id"));
        setup_before_enter = !is_inside_tree();
        bones = static_cast<int>(ej::num(record, "bones", 0));
    }
    bool setup_before_enter = false;
    int bones = 0;
    glm::vec3 position_on_enter{-1.0f}, rotation_on_enter{-1.0f};

  protected:
    void enter_tree() override {
        engine::Node3D::enter_tree();
        position_on_enter = position();
        rotation_on_enter = rotation();
    }
};

GRIVVY_PLUGIN_AT("game/systems/aa_fixture.cpp", AaFixture);
GRIVVY_PLUGIN_AT("game/systems/zz_plain_thing.cpp", ZzPlainThing);
GRIVVY_PLUGIN_AT("game/world/event_fixture.cpp", EventFixture);
GRIVVY_PLUGIN_AT("game/world/fixture_not_event.cpp", EventFixture);
GRIVVY_PLUGIN_AT("game/critters/event_outside.cpp", EventFixture);
GRIVVY_PLUGIN_AT("game/world/deeper/event_nested.cpp", EventFixture);

std::vector<Prop*> props_of(const engine::Node& world) {
    std::vector<Prop*> out;
    for (auto& c : world.children())
        if (auto* p = dynamic_cast<Prop*>(c.get())) out.push_back(p);
    return out;
}

/// The yard's own props: those made before the first system (systems such as the main street
/// spawn props of their own).
std::vector<Prop*> yard_props_of(const engine::Node& world) {
    const engine::Node* first = world.find_child("AaFixture");
    std::vector<Prop*> out;
    for (Prop* p : props_of(world))
        if (!first || p->index() < first->index()) out.push_back(p);
    return out;
}

/// Every placed copy of the decoration that draws with one mesh many times.
std::vector<engine::MultiMeshInstance3D*> multimeshes(const engine::Node& world) {
    std::vector<engine::MultiMeshInstance3D*> out;
    for (auto& c : world.children())
        if (auto* m = dynamic_cast<engine::MultiMeshInstance3D*>(c.get())) out.push_back(m);
    return out;
}

struct BackyardTest : WorldFixture {
    void SetUp() override {
        WorldFixture::SetUp();
        attach_seen = {};
    }
};

}  // namespace

// ---- start-up order ----

TEST_F(BackyardTest, BuildsEnvironmentYardPropsThenSystemsAsDirectChildren) {
    start_world();
    // The environment first: the world environment, then the sun that day and night drives.
    auto* we = dynamic_cast<engine::WorldEnvironment*>(world->child(0));
    ASSERT_NE(we, nullptr);
    EXPECT_EQ(we->environment(), world->env);
    auto* sun = dynamic_cast<engine::DirectionalLight3D*>(world->child(1));
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->name(), "Sun");

    // The props in their table order, one block after the static yard.
    std::vector<std::string> expected;
    auto add = [&](const char* id, int n) { expected.insert(expected.end(), n, id); };
    add("stick", 6), add("plank", 3), add("ball", 4), add("gnome", 4), add("bucket", 2);
    add("crate", 3), add("sock", 1), add("box", 10);
    const size_t layout = expected.size();
    // Then the props of the actors: the gardener's sausage and hat, the picnic's sandwich.
    add("sausage", 1), add("hat", 1), add("sandwich", 1);
    std::vector<Prop*> props = yard_props_of(*world);
    ASSERT_EQ(props.size(), expected.size());
    std::set<std::string> names;
    for (size_t i = 0; i < props.size(); ++i) {
        EXPECT_EQ(props[i]->item_id, expected[i]) << i;
        if (i < layout) {
            EXPECT_EQ(props[i]->index(), props[0]->index() + static_cast<int>(i));
        }
        names.insert(props[i]->name());
    }
    EXPECT_EQ(props[0]->name(), "Prop_stick");
    EXPECT_EQ(names.size(), props.size());
    EXPECT_GT(props[0]->index(), 2);

    // The systems in file-name order, named in PascalCase, last (no pets, HUD or harness yet):
    // the first after the yard's props, the last the world's last child.
    int n = world->child_count();
    engine::Node* first = world->find_child("AaFixture");
    ASSERT_NE(first, nullptr);
    // Without a HUD the widgets' own layer follows the systems.
    const int last = world->child(n - 1)->name() == "Interface" ? n - 2 : n - 1;
    EXPECT_EQ(world->child(last)->name(), "ZzPlainThing");
    EXPECT_GT(first->index(), props.back()->index());
    EXPECT_TRUE(world->is_in_group("sniff_listeners"));
    EXPECT_EQ(tree->nodes_in_group("sniff_listeners"), std::vector<engine::Node*>{world});
}

TEST_F(BackyardTest, SystemsAreNamedBeforeEnteringAndAttachedOnceInTheTree) {
    start_world();
    ASSERT_TRUE(attach_seen.called);
    EXPECT_EQ(attach_seen.name_on_enter, "AaFixture");
    EXPECT_TRUE(attach_seen.inside_tree);
    EXPECT_TRUE(attach_seen.parent_is_world);
    // Attached after the whole yard and its props exist, before the next system is made.
    EXPECT_EQ(attach_seen.props_before, static_cast<int>(yard_props_of(*world).size()));
    EXPECT_EQ(attach_seen.world_children, world->find_child("AaFixture")->index() + 1);
    EXPECT_NE(world->find_child("ZzPlainThing"), nullptr);
    // The fixtures first and last among the game's own systems, all in code-point order.
    std::vector<std::string> systems = Registry::scripts_in(Backyard::SYSTEMS_FOLDER);
    ASSERT_GE(systems.size(), 2u);
    EXPECT_EQ(systems.front(), "game/systems/aa_fixture.cpp");
    EXPECT_EQ(systems.back(), "game/systems/zz_plain_thing.cpp");
    EXPECT_TRUE(std::is_sorted(systems.begin(), systems.end()));
}

TEST_F(BackyardTest, LayoutPlacesTheBoxTowerAndHonoursTheKeepOutAreas) {
    start_world();
    std::vector<Prop*> boxes;
    for (Prop* p : props_of(*world))
        if (p->item_id == "box") boxes.push_back(p);
    ASSERT_EQ(boxes.size(), 10u);
    glm::vec3 top = boxes.back()->global_position();
    EXPECT_NEAR(top.x, -8.0f, 1e-4f);
    EXPECT_NEAR(top.y, 1.79f, 1e-4f);
    EXPECT_NEAR(top.z, 7.0f, 1e-4f);

    // Fences, grass and flowers are instanced groups.
    std::vector<engine::MultiMeshInstance3D*> groups = multimeshes(*world);
    EXPECT_GE(groups.size(), 8u);

    // The lawn's grass clumps (the three-blade mesh) and its flowers (the last coloured group):
    // none inside a keep-out area, none within 1 m of a dig spot.
    yard_look::KeepOut keep_out = yard_layout::lawn_keep_out();
    const engine::MultiMesh* grass = nullptr;
    const engine::MultiMesh* heads = nullptr;
    for (auto* g : groups) {
        const engine::MultiMesh& mm = *g->multimesh();
        if (mm.mesh()->triangle_count() == 3) grass = &mm;
        if (mm.use_colors()) heads = &mm;
    }
    ASSERT_NE(grass, nullptr);
    ASSERT_NE(heads, nullptr);
    EXPECT_EQ(grass->drawn_count(), yard_layout::GRASS_CLUMPS);
    EXPECT_EQ(heads->drawn_count(), yard_layout::LAWN_FLOWERS);
    for (const engine::MultiMesh* mm : {grass, heads})
        for (int i = 0; i < mm->drawn_count(); ++i) {
            glm::vec3 p = mm->instance_transform(i).origin;
            EXPECT_FALSE(keep_out.blocks(p.x, p.z)) << p.x << ", " << p.z;
            for (const auto& spot : yard_layout::DIG_SPOTS)
                EXPECT_GE(engine::math::flat_distance(p, spot.pos), 1.0f);
        }
}

TEST_F(BackyardTest, EnvironmentAndSunAsTheYardLooks) {
    start_world();
    const engine::Environment& env = *world->env;
    EXPECT_EQ(env.background, engine::Environment::Background::Sky);
    EXPECT_EQ(env.sky->top_color, engine::Color::hex("#5ea8f0"));
    EXPECT_EQ(env.sky->ground_bottom_color, engine::Color::hex("#7fb04f"));
    EXPECT_FLOAT_EQ(env.sky->sun_angle_max, 12.0f);
    EXPECT_EQ(env.ambient_source, engine::Environment::AmbientSource::Sky);
    EXPECT_FLOAT_EQ(env.ambient_light_energy, 0.9f);
    EXPECT_EQ(env.tonemap_mode, engine::Environment::ToneMapper::Filmic);
    EXPECT_TRUE(env.ssao_enabled);  // a desktop build
    EXPECT_TRUE(env.adjustment_enabled);
    EXPECT_FALSE(env.fog_enabled);
    auto* sun = dynamic_cast<engine::DirectionalLight3D*>(world->find_child("Sun"));
    ASSERT_NE(sun, nullptr);
    EXPECT_TRUE(sun->shadow_enabled());
    EXPECT_FLOAT_EQ(sun->shadow_max_distance(), 60.0f);
    EXPECT_FLOAT_EQ(sun->energy(), 1.25f);
    // Turned -55 degrees in pitch: it shines down into the yard.
    EXPECT_LT(sun->direction().y, -0.8f);
}

TEST_F(BackyardTest, NothingTipsOverOrFallsThroughWhileTheYardSettles) {
    int knocked = 0;
    start_world({}, true, [&] {
        game().game_event.connect(
            [&](const std::string& name, const Json&) { knocked += name == "knocked"; });
    });
    // Where each prop starts: inside the fences, or on the street beyond the gate.
    std::map<Prop*, bool> in_yard;
    for (Prop* p : props_of(*world)) in_yard[p] = std::abs(p->global_position().z) < 16.5f;
    run_for(3.0);
    EXPECT_EQ(knocked, 0);
    for (Prop* p : props_of(*world)) {
        glm::vec3 at = p->global_position();
        EXPECT_GT(at.y, 0.0f) << p->name();
        if (in_yard[p]) {
            EXPECT_LT(std::abs(at.x), 16.5f) << p->name();
            EXPECT_LT(std::abs(at.z), 16.5f) << p->name();
        } else {
            EXPECT_LT(std::abs(at.x), 31.0f) << p->name();
            EXPECT_GT(at.z, 17.0f) << p->name();
            EXPECT_LT(at.z, 49.0f) << p->name();
        }
    }
    // The box tower still stands.
    std::vector<Prop*> boxes;
    for (Prop* p : props_of(*world))
        if (p->item_id == "box") boxes.push_back(p);
    ASSERT_EQ(boxes.size(), 10u);
    EXPECT_NEAR(boxes.back()->global_position().y, 1.79f, 0.05f);
}

TEST_F(BackyardTest, TwoBuildsGiveTheSameDecoration) {
    // Everything but the props (whose sticks lie differently each time) is the same at every
    // start: the decoration draws from its own seeded generator.
    auto snapshot = [&] {
        std::vector<std::string> out;
        auto put = [&](const engine::Transform3D& t) {
            std::string s;
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r) s += std::to_string(t.basis[c][r]) + ",";
            for (int r = 0; r < 3; ++r) s += std::to_string(t.origin[r]) + ",";
            out.push_back(s);
        };
        for (auto& c : world->children()) {
            if (dynamic_cast<Prop*>(c.get())) continue;
            out.push_back(c->name());
            if (auto* n3 = dynamic_cast<engine::Node3D*>(c.get())) put(n3->global_transform());
            if (auto* mm = dynamic_cast<engine::MultiMeshInstance3D*>(c.get())) {
                out.push_back(std::to_string(mm->multimesh()->drawn_count()));
                for (int i = 0; i < mm->multimesh()->drawn_count(); ++i) {
                    put(mm->multimesh()->instance_transform(i));
                    out.push_back(mm->multimesh()->instance_color(i).to_hex());
                }
            }
        }
        return out;
    };
    start_world();
    std::vector<std::string> first = snapshot();
    tree->change_scene_to(std::make_unique<Backyard>());
    tree->step();
    world = dynamic_cast<Backyard*>(tree->current_scene());
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(snapshot(), first);
}

// ---- command line ----

TEST_F(BackyardTest, SpeciesArgumentLastOneWins) {
    start_world({"--species=cat", "--species=pig"});
    EXPECT_EQ(world->player_species, "pig");
}

TEST_F(BackyardTest, PlayersArgumentIsClampedToOneToFour) {
    const std::pair<const char*, std::set<int>> cases[] = {
        {"--players=3", {0, 1, 2}}, {"--players=9", {0, 1, 2, 3}}, {"--players=0", {0}},
        {"--players=2.7", {0, 1}},  {"--players=lots", {0}},       {"--players=-5", {0}},
    };
    for (const auto& [arg, devices] : cases) {
        start_world({arg});
        EXPECT_EQ(world->_joined_devices, devices) << arg;
        tree.reset();
    }
}

// ---- yard events ----

TEST_F(BackyardTest, OnlyRegisteredEventScriptsOfTheWorldFolderQualify) {
    const std::pair<const char*, bool> cases[] = {
        {"game/world/event_fixture.cpp", true},
        {"./game/world/event_fixture.cpp", true},
        {"game/world/event_missing.cpp", false},      // no such plug-in
        {"game/world/fixture_not_event.cpp", false},  // name does not begin with event_
        {"game/critters/event_outside.cpp", false},   // outside the folder
        {"game/world/deeper/event_nested.cpp", false},
        {"game/world/../critters/event_outside.cpp", false},
        // The path comes from data: nothing that climbs, however it ends up.
        {"game/world/../world/event_fixture.cpp", false},
        {"game/../game/world/event_fixture.cpp", false},
        {"/elsewhere/game/world/event_fixture.cpp", false},
        {"game\\world\\event_fixture.cpp", false},
        {"", false},
    };
    for (const auto& [script, ok] : cases)
        EXPECT_EQ(Backyard::event_script_qualifies(script), ok) << script;
}

TEST_F(BackyardTest, YardEventsAreSetUpAndPlacedBeforeTheyEnter) {
    base("events.json", R"({"events": [
        {"id": "ok", "script": "game/world/event_fixture.cpp", "pos": [1, 0, 2], "rot_deg": 90,
         "bones": 4},
        {"id": "short", "script": "game/world/event_fixture.cpp", "pos": [5]},
        {"id": "missing", "script": "game/world/event_missing.cpp"},
        {"id": "not_event", "script": "game/world/fixture_not_event.cpp"},
        {"id": "outside", "script": "game/critters/event_outside.cpp"},
        {"id": "none"}
    ]})");
    start_world({}, false);
    std::vector<EventFixture*> events;
    for (auto& c : world->children())
        if (auto* e = dynamic_cast<EventFixture*>(c.get())) events.push_back(e);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->name(), "Event_ok");
    EXPECT_TRUE(events[0]->setup_before_enter);
    EXPECT_EQ(events[0]->bones, 4);
    EXPECT_EQ(events[0]->position_on_enter, glm::vec3(1, 0, 2));
    EXPECT_NEAR(events[0]->rotation_on_enter.y, engine::math::PI / 2.0f, 1e-5f);
    EXPECT_EQ(events[1]->name(), "Event_short");
    EXPECT_EQ(events[1]->position_on_enter, glm::vec3(5, 0, 0));
    // Yard events come after the props and before the systems.
    EXPECT_GT(events[0]->index(), yard_props_of(*world).back()->index());
    EXPECT_LT(events[1]->index(), world->find_child("AaFixture")->index());
}

TEST_F(BackyardTest, ShippedEventsStandWhereTheirRecordsSay) {
    start_world();
    EXPECT_EQ(reg().events.size(), 3u);
    for (auto [id, record] : reg().events) {
        auto* ev = dynamic_cast<engine::Node3D*>(world->find_child("Event_" + id));
        ASSERT_NE(ev, nullptr) << id;
        EXPECT_EQ(ev->position(), ej::vec3(record, "pos", glm::vec3(-1.0f))) << id;
        EXPECT_NEAR(ev->rotation().y,
                    engine::math::deg_to_rad(float(ej::num(record, "rot_deg", 0.0))), 1e-5f);
    }
}

// ---- placed sites ----

TEST_F(BackyardTest, UnknownPlacedBlueprintShowsNothingAndStaysInThePlacedList) {
    auto entry = std::make_shared<Json>(Json{{"id", "mystery_bp_xyz"}, {"x", 1.0}, {"z", 2.0}});
    start_world({}, true, [&] { game().placed.push_back(entry); });
    EXPECT_EQ(world->find_child("Placed_mystery_bp_xyz"), nullptr);
    int children = world->child_count();
    EXPECT_EQ(world->spawn_placed(entry), nullptr);
    EXPECT_EQ(world->spawn_placed(std::make_shared<Json>(Json::array())), nullptr);
    EXPECT_EQ(world->spawn_placed(nullptr), nullptr);
    EXPECT_EQ(world->child_count(), children);
    ASSERT_EQ(game().placed.size(), 1u);
    EXPECT_EQ(game().placed[0], entry);
}

TEST(LevelSites, FixedSpotsThenSpareSpotsThenRandomOnes) {
    engine::os::Random random(3);
    std::vector<glm::vec3> at =
        yard_layout::level_site_positions({"stick_doghouse", "ball_pile", "first", "build_only",
                                           "second", "third", "fourth", "lookout"},
                                          random);
    ASSERT_EQ(at.size(), 8u);
    EXPECT_EQ(at[0], glm::vec3(-10, 0, -10.8f));
    EXPECT_EQ(at[1], glm::vec3(4.6f, 0, 12));
    // Every id without a fixed spot takes the next spare one, build-only ones included.
    EXPECT_EQ(at[2], glm::vec3(-5.5f, 0, 14));
    EXPECT_EQ(at[3], glm::vec3(13.8f, 0, 6.8f));
    EXPECT_EQ(at[4], glm::vec3(-12.6f, 0, -4.6f));
    for (int i : {5, 6}) {
        EXPECT_GE(at[i].x, -10.0f);
        EXPECT_LE(at[i].x, 10.0f);
        EXPECT_GE(at[i].z, 8.0f);
        EXPECT_LE(at[i].z, 13.0f);
        EXPECT_EQ(at[i].y, 0.0f);
    }
    EXPECT_NE(at[5], at[6]);
    EXPECT_EQ(at[7], glm::vec3(10.2f, 0, 12.6f));
}

// ---- sniff mode ----

TEST_F(BackyardTest, SniffModeTweensSaturationAndBrightnessTogether) {
    start_world();
    world->on_sniff_mode(true);
    run_for(0.15);
    EXPECT_LT(world->env->adjustment_saturation, 1.0f);
    EXPECT_GT(world->env->adjustment_saturation, 0.2f);
    run_for(0.25);
    EXPECT_FLOAT_EQ(world->env->adjustment_saturation, 0.2f);
    EXPECT_FLOAT_EQ(world->env->adjustment_brightness, 0.75f);
    // Through the group, as the sniff verb calls it.
    tree->call_group<SniffListener>("sniff_listeners",
                                    [](SniffListener& l) { l.on_sniff_mode(false); });
    run_for(0.4);
    EXPECT_FLOAT_EQ(world->env->adjustment_saturation, 1.0f);
    EXPECT_FLOAT_EQ(world->env->adjustment_brightness, 1.0f);
}
