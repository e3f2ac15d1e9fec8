/*
 * Checks physics props against a small set of item records: their shapes and meshes, physics
 * values, names, cached looks, sniff overlays, and the knock and thud rules. PropTest writes the
 * records, starts a plain scene on them and spawns props under its root; the helpers then read a
 * prop's parts by child position. KnockTest builds on it by recording knocked events and by
 * turning frozen props to exact angles. Looks are cached per id, so a record's shape, size and
 * colour count only at the first use of its id, while mass is read at each spawn.
 */
#include "game/world/prop.h"
#include "engine/physics/physics.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/capsule_mesh.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "world_fixture.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

// Item ids are unique to this file: the look caches live for the whole test program.
constexpr const char* ITEMS = R"({"items": [
    {"id": "pt_ball13", "name": "Ball", "shape": "sphere", "size": [0.13], "mass": 0.2,
     "color": "#ff4d4d", "bounce": 0.7},
    {"id": "pt_ball10", "shape": "sphere", "size": [0.1], "mass": 0.2},
    {"id": "pt_heavy_box", "shape": "box", "size": [0.5, 0.4, 0.3], "mass": 0.8},
    {"id": "pt_light_box", "shape": "box", "size": [0.1, 0.1, 0.1], "mass": 0.3},
    {"id": "pt_capsule", "shape": "capsule", "size": [0.05, 0.3], "mass": 0.6},
    {"id": "pt_can", "shape": "cylinder", "size": [0.1, 0.2], "mass": 0.6},
    {"id": "pt_odd", "shape": "pyramid"},
    {"id": "pt_short", "shape": "box", "size": [0.5]},
    {"id": "pt_bad", "shape": "box", "size": [-1, 0, "x"], "mass": -3, "bounce": 9},
    {"id": "pt_cache", "shape": "sphere", "size": [0.2], "mass": 0.2, "color": "#00ff00"},
    {"id": "crate", "shape": "box", "size": [0.9, 0.7, 0.9], "mass": 6.0},
    {"id": "gnome", "shape": "cylinder", "size": [0.12, 0.45], "mass": 1.0}
]})";

// Runs each test on ITEMS alone, under a plain root, so no yard or pet takes part.
struct PropTest : WorldFixture {
    engine::Node3D* root = nullptr;
    void SetUp() override {
        WorldFixture::SetUp();
        // Written before start_plain(), because that call starts the services on the files the
        // test has written.
        base("items.json", ITEMS);
        root = start_plain();
    }
    Prop* spawn(const char* id, glm::vec3 at = {0, 1, 0}, float yaw = 0.0f) {
        return Prop::spawn(*root, id, at, yaw);
    }
    // Relies on the child order of a prop: the collision shape is child 0 and the mesh child 1. A
    // different order gives null here, and most callers use the result without a check.
    static engine::MeshInstance3D* mesh_of(Prop* p) {
        return dynamic_cast<engine::MeshInstance3D*>(p->child(1));
    }
    static engine::CollisionShape3D* shape_of(Prop* p) {
        return dynamic_cast<engine::CollisionShape3D*>(p->child(0));
    }
};

}  // namespace

TEST_F(PropTest, ShapesAndMeshesFollowTheItemRecord) {
    {
        Prop* p = spawn("pt_ball13");
        auto* s = dynamic_cast<engine::SphereShape3D*>(shape_of(p)->shape().get());
        auto* m = dynamic_cast<engine::SphereMesh*>(mesh_of(p)->mesh().get());
        ASSERT_TRUE(s && m);
        EXPECT_FLOAT_EQ(s->radius(), 0.13f);
        EXPECT_FLOAT_EQ(m->radius(), 0.13f);
        // A sphere record holds only a radius, so the mesh height has to be twice that: 2 * 0.13 =
        // 0.26.
        EXPECT_FLOAT_EQ(m->height(), 0.26f);
        EXPECT_TRUE(mesh_of(p)->cast_shadow());  // 0.26 m across
    }
    // At 0.2 m across this ball casts no shadow, so the size limit lies between 0.2 and 0.26 m.
    EXPECT_FALSE(mesh_of(spawn("pt_ball10"))->cast_shadow());
    {
        Prop* p = spawn("pt_capsule");
        auto* s = dynamic_cast<engine::CapsuleShape3D*>(shape_of(p)->shape().get());
        auto* m = dynamic_cast<engine::CapsuleMesh*>(mesh_of(p)->mesh().get());
        ASSERT_TRUE(s && m);
        EXPECT_FLOAT_EQ(s->radius(), 0.05f);
        EXPECT_FLOAT_EQ(s->height(), 0.3f);
        EXPECT_FLOAT_EQ(m->height(), 0.3f);
        // Only 0.1 m across but 0.3 m tall: the length counts for the shadow too, not just the
        // width.
        EXPECT_TRUE(mesh_of(p)->cast_shadow());
    }
    {
        Prop* p = spawn("pt_can");
        auto* s = dynamic_cast<engine::CylinderShape3D*>(shape_of(p)->shape().get());
        auto* m = dynamic_cast<engine::CylinderMesh*>(mesh_of(p)->mesh().get());
        ASSERT_TRUE(s && m);
        EXPECT_FLOAT_EQ(s->radius(), 0.1f);
        // Both radii must come from the one radius in the record, or the can would taper.
        EXPECT_FLOAT_EQ(m->top_radius(), 0.1f);
        EXPECT_FLOAT_EQ(m->bottom_radius(), 0.1f);
        EXPECT_FLOAT_EQ(m->height(), 0.2f);
    }
    // Boxes: an unknown shape, a short size array and a record with bad numbers all fall back.
    const std::pair<const char*, glm::vec3> boxes[] = {
        {"pt_heavy_box", {0.5f, 0.4f, 0.3f}},
        {"pt_odd", {0.3f, 0.3f, 0.3f}},
        {"pt_short", {0.5f, 0.3f, 0.3f}},
        {"pt_bad", {Prop::MIN_SIZE, Prop::MIN_SIZE, 0.3f}},
    };
    // Each axis falls back on its own. The size [0.5] keeps its x and takes 0.3 for y and z; in
    // [-1, 0, "x"] the two numbers are raised to MIN_SIZE, while the text, being no number,
    // becomes 0.3.
    for (const auto& [id, size] : boxes) {
        Prop* p = spawn(id);
        auto* s = dynamic_cast<engine::BoxShape3D*>(shape_of(p)->shape().get());
        auto* m = dynamic_cast<engine::BoxMesh*>(mesh_of(p)->mesh().get());
        ASSERT_TRUE(s && m) << id;
        EXPECT_EQ(s->size(), size) << id;
        EXPECT_EQ(m->size(), size) << id;
        EXPECT_FLOAT_EQ(mesh_of(p)->visibility_range_end(), Prop::VIS_RANGE);
    }
}

TEST_F(PropTest, GnomesWearAHatAsTheirThirdChild) {
    Prop* g = spawn("gnome");
    ASSERT_EQ(g->child_count(), 3);
    auto* hat = dynamic_cast<engine::MeshInstance3D*>(g->child(2));
    ASSERT_NE(hat, nullptr);
    // Half the body's 0.45 m height puts its top at 0.225, and the hat's origin sits 0.13 above
    // that, at 0.355.
    EXPECT_NEAR(hat->position().y, 0.45f * 0.5f + 0.13f, 1e-6f);
    auto* cone = dynamic_cast<engine::CylinderMesh*>(hat->mesh().get());
    ASSERT_NE(cone, nullptr);
    // A top radius of zero turns the cylinder mesh into a cone; its base of 0.13 is a little wider
    // than the 0.12 body.
    EXPECT_FLOAT_EQ(cone->top_radius(), 0.0f);
    EXPECT_FLOAT_EQ(cone->bottom_radius(), 0.13f);
    Prop* g2 = spawn("gnome");
    // Compares pointers: gnomes share one hat mesh, so changing it through one of them would
    // change them all.
    EXPECT_EQ(dynamic_cast<engine::MeshInstance3D*>(g2->child(2))->mesh(), hat->mesh());
    EXPECT_EQ(spawn("crate")->child_count(), 2);
}

TEST_F(PropTest, PhysicsSetUpFromTheRecordWithClamps) {
    Prop* ball = spawn("pt_ball13");
    EXPECT_EQ(ball->collision_layer(), layers::PROPS);
    EXPECT_EQ(ball->collision_mask(),
              layers::WORLD | layers::PROPS | layers::PETS | layers::CHARACTERS);
    EXPECT_FLOAT_EQ(ball->mass(), 0.2f);
    EXPECT_TRUE(ball->continuous_cd());
    EXPECT_TRUE(ball->contact_monitor());
    EXPECT_EQ(ball->max_contacts_reported(), 2);
    EXPECT_FLOAT_EQ(ball->friction(), 0.8f);
    EXPECT_FLOAT_EQ(ball->bounce(), 0.7f);
    EXPECT_FLOAT_EQ(ball->angular_damp(), 1.5f);
    EXPECT_FLOAT_EQ(ball->linear_damp(), engine::RigidBody3D::DEFAULT_LINEAR_DAMP);
    for (const char* g : {"carryable", "sniffable", "floats"}) EXPECT_TRUE(ball->is_in_group(g));

    Prop* heavy = spawn("pt_heavy_box");
    EXPECT_FALSE(heavy->continuous_cd());
    EXPECT_FLOAT_EQ(heavy->linear_damp(), 0.3f);
    EXPECT_FLOAT_EQ(heavy->angular_damp(), 0.5f);
    Prop* light = spawn("pt_light_box");
    // A box like the heavy one, yet it gets continuous detection and the default damping as the
    // ball does, so being a box decides neither.
    EXPECT_TRUE(light->continuous_cd());
    EXPECT_FLOAT_EQ(light->linear_damp(), engine::RigidBody3D::DEFAULT_LINEAR_DAMP);

    // A mod pack's zero or negative mass and a bounce out of range are clamped.
    Prop* bad = spawn("pt_bad");
    // The record asks for a mass of -3 and a bounce of 9; they end at the lower limit for mass and
    // the upper limit of 1 for bounce.
    EXPECT_FLOAT_EQ(bad->mass(), Prop::MIN_MASS);
    EXPECT_FLOAT_EQ(bad->bounce(), 1.0f);
}

TEST_F(PropTest, SpawnNamesPlacesAndTurnsTheProp) {
    Prop* a = spawn("crate", {1, 2, 3}, 0.5f);
    Prop* b = spawn("crate");
    EXPECT_EQ(a->name(), "Prop_crate");
    // Both crates are children of the same root, so the second needs a name of its own. It keeps
    // the prefix, which means props of one kind can be told by the start of their name but not by
    // the whole of it.
    EXPECT_NE(b->name(), a->name());
    EXPECT_TRUE(b->name().starts_with("Prop_crate"));
    EXPECT_EQ(a->parent(), root);
    EXPECT_EQ(a->global_position(), glm::vec3(1, 2, 3));
    // The yaw is in radians about the vertical axis.
    EXPECT_NEAR(a->global_rotation().y, 0.5f, 1e-5f);
    EXPECT_FALSE(a->knocked);
    EXPECT_FALSE(a->held_by);
}

TEST_F(PropTest, LooksAreCachedPerIdFromTheFirstRecord) {
    Prop* a = spawn("pt_cache");
    Prop* b = spawn("pt_cache");
    EXPECT_EQ(shape_of(a)->shape(), shape_of(b)->shape());
    EXPECT_EQ(mesh_of(a)->mesh(), mesh_of(b)->mesh());
    // The icon functions hand out the very mesh and material that the props wear, not copies.
    EXPECT_EQ(Prop::icon_mesh("pt_cache"), mesh_of(a)->mesh());
    auto mat = Prop::icon_material("pt_cache");
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mesh_of(a)->mesh()->surface_material(0), mat);
    EXPECT_EQ(mat->albedo_color, engine::Color::hex("#00ff00"));
    EXPECT_FLOAT_EQ(mat->roughness, 0.8f);

    // A later change of the record changes the mass of later props, not their look.
    reg().items.put("pt_cache", Json{{"id", "pt_cache"},
                                     {"shape", "box"},
                                     {"size", {1, 1, 1}},
                                     {"mass", 3.0},
                                     {"color", "#0000ff"}});
    // The new record says a 1 m box, but mesh and collision shape both stay the 0.2 m sphere, so
    // look and physics still agree with each other. Only the mass and the record returned by
    // item() are new.
    Prop* c = spawn("pt_cache");
    EXPECT_EQ(mesh_of(c)->mesh(), mesh_of(a)->mesh());
    EXPECT_EQ(shape_of(c)->shape(), shape_of(a)->shape());
    EXPECT_FLOAT_EQ(c->mass(), 3.0f);
    EXPECT_EQ(ej::text(c->item(), "color"), "#0000ff");
}

TEST_F(PropTest, UndefinedIdMakesTheMysteryThing) {
    Prop* p = spawn("pt_does_not_exist");
    EXPECT_TRUE(ej::flag(p->item(), "placeholder", false));
    EXPECT_EQ(p->display_name(), "Mystery Thing");
    // The id asked for is kept, although the record behind it is a placeholder.
    EXPECT_EQ(p->item_id, "pt_does_not_exist");
    EXPECT_FLOAT_EQ(p->mass(), 0.5f);
    EXPECT_FLOAT_EQ(p->bounce(), 0.2f);
    auto* box = dynamic_cast<engine::BoxShape3D*>(shape_of(p)->shape().get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), glm::vec3(0.3f));
    EXPECT_EQ(Prop::icon_material("pt_does_not_exist")->albedo_color,
              engine::Color::hex("#ff00ff"));
    // Named or not.
    EXPECT_EQ(spawn("pt_ball13")->display_name(), "Ball");
    // Without a name in the record, the id is shown instead.
    EXPECT_EQ(spawn("pt_ball10")->display_name(), "pt_ball10");
}

TEST_F(PropTest, SniffOverlayTellsKnownFromNewSmells) {
    Prop* a = spawn("pt_ball13");
    Prop* b = spawn("pt_ball13");
    a->set_sniff_highlight(true);
    auto amber =
        std::dynamic_pointer_cast<engine::StandardMaterial3D>(mesh_of(a)->material_overlay());
    ASSERT_NE(amber, nullptr);
    EXPECT_FLOAT_EQ(amber->albedo_color.a, 0.6f);
    EXPECT_EQ(amber->blend_mode, engine::StandardMaterial3D::BlendMode::Add);
    EXPECT_TRUE(amber->unshaded);
    // The overlay is picked when the highlight is set, from the smells known at that moment. That
    // is why a is lit before this line and b after it, and why a has to be set again below to turn
    // green.
    game().smells.add("pt_ball13");
    b->set_sniff_highlight(true);
    auto green =
        std::dynamic_pointer_cast<engine::StandardMaterial3D>(mesh_of(b)->material_overlay());
    ASSERT_NE(green, nullptr);
    EXPECT_FLOAT_EQ(green->albedo_color.a, 0.35f);
    // These two props share one cached mesh. The overlay must therefore sit on each prop's own
    // mesh instance, or lighting the first would light the second.
    spawn("pt_ball10")->set_sniff_highlight(true);
    EXPECT_EQ(mesh_of(spawn("pt_ball10"))->material_overlay(), nullptr);
    a->set_sniff_highlight(true);
    EXPECT_EQ(mesh_of(a)->material_overlay(), green);  // shared by every prop
    a->set_sniff_highlight(false);
    EXPECT_EQ(mesh_of(a)->material_overlay(), nullptr);
}

// ---- knock and thud ----

struct KnockTest : PropTest {
    std::vector<Json> knocked;
    // The base set-up goes first, as it starts the services whose event signal is connected here.
    void SetUp() override {
        PropTest::SetUp();
        game().game_event.connect([this](const std::string& name, const Json& data) {
            if (name == "knocked") knocked.push_back(data);
        });
    }
    /// Tilts a frozen prop about the x axis, keeping its place, then runs one physics frame.
    void tilt(Prop* p, float degrees) {
        // Read first, because the whole transform is replaced below. Any yaw from the spawn is
        // lost with it, so the angle given is the full tilt and not an addition to the last one.
        glm::vec3 at = p->global_position();
        p->set_global_transform(
            {engine::basis::from_euler({engine::math::deg_to_rad(degrees), 0, 0}), at});
        tree->step();
    }
};

TEST_F(KnockTest, TippedPastTheThresholdRaisesKnockedOnce) {
    Prop* crate = spawn("crate", {0, 2, 0}, 1.0f);  // a turn about the vertical is upright
    // Frozen, so that gravity and contacts leave the angle as the test sets it.
    crate->set_frozen(true);
    tree->step();
    tilt(crate, 45.0f);
    EXPECT_TRUE(knocked.empty());
    EXPECT_FALSE(crate->knocked);
    // With nothing raised at 45 degrees and one event at 55, the threshold is between the two.
    tilt(crate, 55.0f);
    ASSERT_EQ(knocked.size(), 1u);
    EXPECT_EQ(knocked[0], (Json{{"item", "crate"}}));
    EXPECT_TRUE(crate->knocked);
    // Standing the crate up again does not rearm it: the later 120 degrees raises nothing.
    tilt(crate, 0.0f);
    tilt(crate, 120.0f);
    EXPECT_EQ(knocked.size(), 1u);
}

TEST_F(KnockTest, HeldPropsNeverCountAsKnocked) {
    Prop* crate = spawn("crate", {0, 2, 0});
    crate->set_frozen(true);
    crate->held_by = root;
    tilt(crate, 180.0f);
    // Turned upright before it is let go; otherwise the next step would find a free crate upside
    // down.
    tilt(crate, 0.0f);
    crate->held_by.reset();
    tree->step();
    EXPECT_TRUE(knocked.empty());
    // A prop whose knock was used up in advance (the tug rope's handles) never raises it.
    Prop* handle = spawn("crate", {3, 2, 0});
    handle->set_frozen(true);
    handle->knocked = true;
    tilt(handle, 90.0f);
    EXPECT_TRUE(knocked.empty());
}

TEST_F(KnockTest, ThudsNeedSpeedAndAGapOfAQuarterSecond) {
    uint64_t now_us = 10'000'000;
    // The clock reads now_us by reference, in microseconds, so the test moves time on by adding to
    // it.
    engine::os::set_clock_override([&] { return now_us; });
    Prop* ball = spawn("pt_ball13", {0, 3, 0});
    tree->step();
    ball->set_linear_velocity({0, -4, 0});
    EXPECT_TRUE(ball->on_impact());
    now_us += 200'000;
    EXPECT_FALSE(ball->on_impact());  // 0.2 s later: still one thud
    now_us += 100'000;
    // The gap runs from the last accepted thud, 0.3 s ago. If the refused impact had restarted it,
    // only 0.1 s would have passed and this one would fail too.
    EXPECT_TRUE(ball->on_impact());
    now_us += 1'000'000;
    ball->set_linear_velocity({0, -2.9f, 0});
    tree->step();  // the speed it came in with is below the threshold as well
    // The step let gravity add to the fall, so the speed is put back to 2.9.
    ball->set_linear_velocity({0, -2.9f, 0});
    EXPECT_FALSE(ball->on_impact());
    // The override refers to a local variable and has to go before the test returns. The checks
    // above are all EXPECT, so a failed one does not skip this line.
    engine::os::set_clock_override({});
}

TEST_F(KnockTest, ABallDroppedOnTheGroundThudsOnceAsItLands) {
    auto* ground = root->make_child<engine::StaticBody3D>();
    ground->set_collision_layer(layers::WORLD);
    ground->make_child<engine::CollisionShape3D>(
        std::make_shared<engine::BoxShape3D>(glm::vec3(10, 1, 10)));
    // The box is 1 m thick, so this puts its top at y = 0. The ball's centre then falls 0.8 - 0.13
    // = 0.67 m, which gives the speed below.
    ground->set_position({0, -0.5f, 0});
    // From 0.8 m it lands at about 3.6 m/s and bounces back slower than the threshold.
    Prop* ball = spawn("pt_ball13", {0, 0.8f, 0});
    int thuds = 0;
    double last = ball->last_thud_time();
    for (int i = 0; i < 120; ++i) {
        tree->step();
        // A thud shows only as a change of its time stamp, so the loop looks after every step of
        // the two seconds.
        if (ball->last_thud_time() != last) ++thuds, last = ball->last_thud_time();
    }
    EXPECT_EQ(thuds, 1);
}
