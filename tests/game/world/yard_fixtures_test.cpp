#include "engine/core/scene_tree.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/components/mouth_carry.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/prompts.h"
#include "game/world/dig_spot.h"
#include "game/world/fx.h"
#include "game/world/need_station.h"
#include "game/world/prop.h"
#include "game/world/water.h"
#include "game/world/yard_layout.h"
#include "world_fixture.h"

using namespace grivvy;
using glm::vec3;

namespace {

/// Stands in for the element state: counts soaks.
class SoakCounter : public engine::Node, public Soakable {
  public:
    int soaks = 0;
    // Ignores the amount, so tests can tell how often a pet was soaked but not how much.
    void soak(float) override { ++soaks; }
};

/// Stands in for the needs: notes every refill.
class NeedsRecorder : public engine::Node, public Satisfiable {
  public:
    std::vector<Json> got;
    void satisfy(const Json& adverts) override { got.push_back(adverts); }
};

// Holds a plain scene, the event list and makers for pets and water. The makers return plain
// pointers to nodes that the root owns, so they last no longer than the scene.
struct YardFixtures : WorldFixture {
    engine::Node3D* root = nullptr;
    std::vector<std::pair<std::string, Json>> events;

    void SetUp() override {
        WorldFixture::SetUp();
        // Uses the shipped data, since the tests spawn items such as the ball, the bone and the
        // sock by their ids.
        root = start_plain(true);
        auto* ground = root->make_child<engine::StaticBody3D>("Ground");
        ground->make_child<engine::CollisionShape3D>(
            std::make_shared<engine::BoxShape3D>(vec3(200, 1, 200)));
        // Half of the 1 m thickness, so that the walking surface is at y = 0.
        ground->set_position({0, -0.5f, 0});
        game().game_event.connect(
            [this](const std::string& name, const Json& data) { events.emplace_back(name, data); });
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& e : events) n += e.first == name;
        return n;
    }
    PetPawn* pet(vec3 at = {0, 0.2f, 0}) {
        auto made = std::make_unique<PetPawn>();
        made->setup("dog", 0);
        // Placed before it joins the tree, so it never exists at the origin first.
        made->set_position(at);
        return root->add_child(std::move(made));
    }
    /// Puts a stand-in in place of a pet's component.
    template <class T>
    T* stand_in(PetPawn* p, const char* name) {
        if (engine::Node* old = p->find_child(name)) p->remove_child(old);
        auto made = std::make_unique<T>();
        made->set_name(name);
        return p->add_child(std::move(made));
    }
    Water* water(vec3 centre, vec3 size) {
        auto made = std::make_unique<Water>();
        made->setup(size);
        made->set_position(centre);
        return root->add_child(std::move(made));
    }
    // Gives an empty string for a hidden bubble, whatever text it may still hold.
    std::string bubble(PetPawn* p) { return p->bubble->visible() ? p->bubble->text() : ""; }
    /// The whole yard instead, with the events counted from the start.
    void start_yard(std::vector<std::string> args = {}) {
        // The handler is connected between the start of the services and the building of the
        // world, so events raised while the yard is built are recorded too. Afterwards the current
        // scene is world, and root must no longer be used.
        events.clear();
        start_world(std::move(args), true, [this] {
            game().game_event.connect([this](const std::string& name, const Json& data) {
                events.emplace_back(name, data);
            });
        });
    }
    // Looks only at direct children of root and needs the exact text; null means there is no such
    // label.
    engine::Label3D* floating_text(const std::string& text) {
        for (const auto& c : root->children())
            if (auto* l = dynamic_cast<engine::Label3D*>(c.get()); l && l->text() == text) return l;
        return nullptr;
    }
};

}  // namespace

// ---- water ----

TEST_F(YardFixtures, WaterSplashesFastComersAndCountsPetsIn) {
    Water* pool = water({0, 0.25f, 0}, {4, 0.5f, 4});
    // The surface is the centre plus half the height: 0.25 + 0.25 = 0.5.
    EXPECT_FLOAT_EQ(pool->surface_y(), 0.5f);
    EXPECT_TRUE(pool->is_in_group("water"));
    tree->step(1);

    // Called as the area would, with bodies far from the pool.
    PetPawn* dog = pet({50, 0.2f, 0});
    Prop* ball = Prop::spawn(*root, "ball", {50, 1, 5});
    auto* ragdoll = root->make_child<engine::RigidBody3D>("Ragdoll");
    ragdoll->make_child<engine::CollisionShape3D>(std::make_shared<engine::SphereShape3D>(0.2f));
    // Only this group sets the ragdoll apart from other rigid bodies. It makes its splash raise
    // the event, as a pet's does, where the ball's splash makes a burst and no event.
    ragdoll->add_to_group("pawn_ragdoll");
    ragdoll->set_position({50, 1, -5});
    tree->step(1);
    struct Case {
        const char* what;
        engine::Node* body;
        vec3 v;
        bool splashes, raises;
    };
    // Falling and overall speed are judged apart. A fall of 1.5 m/s is too slow and one of 2.5 is
    // enough, but 3 m/s on the level does nothing. The running pet falls at only 1 m/s and
    // splashes by its total speed, the root of 16 + 1 + 9, about 5.1.
    const Case cases[] = {
        {"pet jumping in", dog, {0, -3, 0}, true, true},
        {"pet walking in", dog, {3, 0, 0}, false, false},
        {"pet running in", dog, {4, -1, 3}, true, true},
        {"ball thrown in", ball, {6, 0, 0}, true, false},
        {"ball dropped in", ball, {0, -1.5f, 0}, false, false},
        {"ragdoll falling in", ragdoll, {0, -2.5f, 0}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A pet moves by its own velocity field, while the other two are rigid bodies driven by
        // the physics engine.
        if (c.body == dog)
            dog->velocity = c.v;
        else
            dynamic_cast<engine::RigidBody3D*>(c.body)->set_linear_velocity(c.v);
        // Bursts from earlier cases may still be alive, so only the difference counts.
        const int bursts = Fx::live_bursts();
        events.clear();
        pool->on_body_entered(c.body);
        EXPECT_EQ(Fx::live_bursts() - bursts, c.splashes ? 1 : 0);
        EXPECT_EQ(count("splash"), c.raises ? 1 : 0);
        if (c.body == dog) {
            // The pet counts as in the water even when it walked in without a splash.
            EXPECT_EQ(dog->in_water, 1);
        }
        pool->on_body_exited(c.body);
        pool->on_body_exited(c.body);  // never below 0
        // Checked for the ball and the ragdoll as well: their coming and going must not touch the
        // pet's count.
        EXPECT_EQ(dog->in_water, 0);
    }
}

TEST_F(YardFixtures, APetWadingThroughIsSoakedOnlyWhileIn) {
    // The water reaches from z = -2 to z = -4, so the pet starts on dry land and wades through
    // along -z.
    Water* pool = water({0, 0.25f, -3}, {4, 0.5f, 2});
    PetPawn* dog = pet({0, 0.2f, 0});
    auto* element = stand_in<SoakCounter>(dog, "ElementState");
    run_for(0.5);
    dog->speed_mult = 0.6f;  // 3 m/s
    dog->bot_input = {0, -1};
    for (int i = 0; i < 120 && dog->in_water == 0; ++i) tree->step(1);
    ASSERT_EQ(dog->in_water, 1);
    // 3 m/s on the level is the walking case of the test above, too slow for a splash.
    EXPECT_EQ(count("splash"), 0);
    run_for(0.2);
    // 0.2 s is 12 steps, so more than five soaks means the water keeps soaking and does not do it
    // just once on entry.
    EXPECT_GT(element->soaks, 5);
    // Out on the far side (a swimmer bobbing at the surface may pop out and back meanwhile).
    for (int i = 0; i < 360 && dog->global_position().z > -5.0f; ++i) tree->step(1);
    tree->step(2);
    ASSERT_EQ(dog->in_water, 0);
    // Taken once the pet is out; the next 18 steps must add nothing to it.
    const int soaked = element->soaks;
    run_for(0.3);
    EXPECT_EQ(element->soaks, soaked);

    // Back in, then the pool goes away under it: the pet is not left swimming on dry land.
    dog->bot_input = {0, 1};
    for (int i = 0; i < 240 && dog->in_water == 0; ++i) tree->step(1);
    ASSERT_EQ(dog->in_water, 1);
    // No walking out happens here, so the pool itself has to give back the count it added to the
    // pet.
    pool->queue_free();
    tree->step(1);
    EXPECT_EQ(dog->in_water, 0);
}

TEST_F(YardFixtures, BuoyancyLiftsUpToOnePointSixWeightsWithDrag) {
    // Without gravity, the change of speed comes from the water alone, and the expected values
    // need no weight taken off.
    engine::PhysicsWorld::of(root)->set_gravity(vec3(0.0f));
    Water* pool = water({0, 0.5f, 0}, {10, 1, 10});  // surface at 1.0
    const float dt = float(engine::SceneTree::PHYSICS_DT);
    struct Case {
        float depth;  // of the centre under the surface (m)
        float v;      // vertical speed (m/s)
        float accel;  // expected, in g: lift minus drag
    };
    // Lift grows evenly to 1.6 g over the first 0.3 m of depth: at 0.15 m it is 1.6 * 0.5 = 0.8.
    // Drag is 1.5 m/s² for each m/s, so a fall of 1 m/s adds 1.5 / 9.8, about 0.15 g, upwards.
    const Case cases[] = {
        {0.15f, 0.0f, 0.8f},                 // half of the 0.3 m ramp
        {0.45f, -1.0f, 1.6f + 1.5f / 9.8f},  // full lift, drag against the fall
        {-0.1f, 0.0f, 0.0f},                 // touching the water, centre above it
    };
    float x = -4.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        Prop* ball = Prop::spawn(*root, "ball", {x, 1.0f - c.depth, 0});
        x += 3.0f;
        // The ball may start at rest, and one that fell asleep would show no acceleration.
        ball->set_can_sleep(false);
        tree->step(1);  // the pool sees it
        ASSERT_TRUE(pool->overlaps_body(ball));
        // Set after the step above, which may already have pushed the ball, so that exactly one
        // step is measured.
        ball->set_linear_velocity({0, c.v, 0});
        tree->step(1);
        // The gain in speed over one step, divided by its length and by 9.8, gives the
        // acceleration in g.
        EXPECT_NEAR((ball->linear_velocity().y - c.v) / dt / 9.8f, c.accel, 0.03f);
        ball->queue_free();
    }
    // A frozen body is held by someone: no lift.
    Prop* held = Prop::spawn(*root, "ball", {x, 0.5f, 0});
    held->set_frozen(true);
    tree->step(3);
    EXPECT_FLOAT_EQ(held->global_position().y, 0.5f);
}

// ---- dig spots ----

TEST_F(YardFixtures, ADigSpotGivesItsTreasureOnce) {
    struct Case {
        const char* loot;
        int bones;
    };
    const Case cases[] = {{"bone", 1}, {"sock", 0}};
    // Only the treasure pays here: no dare or wish waits for the event.
    reg().dares.clear();
    game().impulses.clear();
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loot);
        auto made = std::make_unique<DigSpot>();
        made->setup(c.loot);
        made->set_position({x, 0, 0});
        DigSpot* spot = root->add_child(std::move(made));
        auto* digger = root->make_child<engine::Node3D>("Digger");
        digger->set_position({x - 2, 0, 0});
        x += 10.0f;
        EXPECT_TRUE(spot->is_in_group("dig_spot"));
        // Lit first, so that the check after the digging shows the overlay being taken away.
        spot->set_sniff_highlight(true);
        EXPECT_NE(spot->mound()->material_overlay(), nullptr);

        events.clear();
        const int bones = game().bones;
        Prop* loot = spot->dig_up(digger);
        ASSERT_NE(loot, nullptr);
        EXPECT_EQ(loot->item_id, c.loot);
        EXPECT_NEAR(
            glm::length(loot->global_position() - (spot->global_position() + vec3(0, 0.4f, 0))),
            0.0f, 1e-4f);
        const vec3 v = loot->linear_velocity();
        EXPECT_NEAR(v.y, 5.0f, 1e-3f);
        // The digger stands 2 m away on the -x side, so the range leans towards +x but still
        // allows a slight drift back.
        EXPECT_GE(v.x, -0.5f);  // thrown away from the digger
        EXPECT_LE(v.x, 1.5f);
        EXPECT_EQ(game().bones - bones, c.bones);
        ASSERT_EQ(count("dug_treasure"), 1);
        // Expects the treasure event to be the last one raised by dig_up(); another event raised
        // after it would fail here.
        EXPECT_EQ(events.back().second, (Json{{"item", c.loot}}));
        EXPECT_NE(floating_text("Treasure! " + loot->display_name()), nullptr);
        // Dug: out of both groups, dark, flat and no longer lit.
        EXPECT_FALSE(spot->is_in_group("dig_spot"));
        EXPECT_FALSE(spot->is_in_group("sniffable"));
        EXPECT_EQ(spot->mound()->material_overlay(), nullptr);
        EXPECT_FLOAT_EQ(spot->mound()->scale().y, 0.3f);

        // Again: only "already dug!".
        const int children = root->child_count();
        EXPECT_EQ(spot->dig_up(digger), nullptr);
        EXPECT_EQ(count("dug_treasure"), 1);
        EXPECT_EQ(game().bones - bones, c.bones);
        // The one new child is the floating text, so a second dig spawns no prop.
        EXPECT_EQ(root->child_count(), children + 1);
        EXPECT_NE(floating_text("already dug!"), nullptr);
        tree->step(1);
    }
}

// ---- need stations ----

TEST_F(YardFixtures, BitingAStationRefillsAtMostOnceASecond) {
    PetPawn* dog = pet();
    run_for(0.5);
    auto* needs = stand_in<NeedsRecorder>(dog, "Needs");
    auto made = std::make_unique<NeedStation>();
    made->setup("Food Bowl", Json{{"tummy", 35}}, "munch", engine::Color::hex("#d64f3d"),
                {0.5f, 0.18f, 0.5f});
    // The node name is the label without its space, and the event name "used:FoodBowl" is built on
    // it.
    EXPECT_EQ(made->name(), "FoodBowl");
    // Puts the bowl 0.4 m in front of the mouth, then down on the ground. The pet has had half a
    // second to settle, so the mouth is at its resting height.
    vec3 at = dog->mouth->global_position() + dog->forward() * 0.4f;
    at.y = 0.0f;
    made->set_position(at);
    NeedStation* bowl = root->add_child(std::move(made));
    tree->step(1);

    auto* bite = dog->get_component_as<Bite>("bite");
    ASSERT_NE(bite, nullptr);
    ASSERT_EQ(bite->candidate(), bowl);
    EXPECT_EQ(bite->context_hint(), Prompts::tag("bite", 0) + " munch (Food Bowl)");
    // False means that nothing was taken into the mouth, not that the bite failed: the refill
    // shows in the lines below.
    EXPECT_FALSE(bite->try_bite());
    EXPECT_FALSE(bite->is_carrying());
    ASSERT_EQ(needs->got.size(), 1u);
    EXPECT_EQ(needs->got[0], (Json{{"tummy", 35}}));
    EXPECT_EQ(count("used:FoodBowl"), 1);
    EXPECT_EQ(bubble(dog), "*munch munch*");

    run_for(0.5);
    EXPECT_FALSE(bite->try_bite());
    EXPECT_EQ(needs->got.size(), 1u);
    EXPECT_EQ(count("used:FoodBowl"), 1);
    run_for(0.6);
    // 1.1 s after the first refill. The refused bite at 0.5 s must not restart the wait, or only
    // 0.6 s would have passed.
    EXPECT_FALSE(bite->try_bite());
    EXPECT_EQ(needs->got.size(), 2u);
    EXPECT_EQ(count("used:FoodBowl"), 2);
}

// ---- in the yard ----

TEST_F(YardFixtures, TheYardPlacesItsPoolDigSpotsAndStationsInAnyLanguage) {
    start_yard({"--lang=pt_BR"});
    auto* pool = dynamic_cast<Water*>(tree->first_node_in_group("water"));
    ASSERT_NE(pool, nullptr);
    EXPECT_FLOAT_EQ(pool->surface_y(), 0.5f);
    EXPECT_EQ(pool->size(), yard_layout::POOL_WATER_SIZE);

    std::vector<engine::Node*> spots = tree->nodes_in_group("dig_spot");
    // Relies on the group listing the spots in the order of the layout table, as the loop compares
    // them by index.
    ASSERT_EQ(spots.size(), yard_layout::DIG_SPOTS.size());
    for (size_t i = 0; i < spots.size(); ++i) {
        auto* spot = dynamic_cast<DigSpot*>(spots[i]);
        ASSERT_NE(spot, nullptr);
        EXPECT_EQ(spot->parent(), world);
        EXPECT_EQ(spot->loot_id, yard_layout::DIG_SPOTS[i].loot);
        EXPECT_EQ(spot->global_position(), yard_layout::DIG_SPOTS[i].pos);
    }

    struct Row {
        const char* node;
        const char* label;
        Json adverts;
    };
    const Row rows[] = {
        {"FoodBowl", "Tigela de Comida", {{"tummy", 35}}},
        {"WaterBowl", "Tigela de Água", {{"slurp", 40}}},
        {"DogBed", "Caminha", {{"snooze", 40}, {"play", -5}}},
    };
    // Node names stay the same in every language, so code can look stations up by them, while the
    // label follows the language. The bed also shows that an advert may be negative.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.node);
        auto* station = dynamic_cast<NeedStation*>(world->find_child(r.node));
        ASSERT_NE(station, nullptr);
        EXPECT_EQ(station->adverts(), r.adverts);
        auto* label = dynamic_cast<engine::Label3D*>(station->find_child("Label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), r.label);
    }
    auto* bowl = dynamic_cast<NeedStation*>(world->find_child("FoodBowl"));
    // The loop has already stopped the test if the bowl is missing, so it is used here without a
    // check. Both the verb and the name in the hint are translated.
    EXPECT_EQ(bowl->offer_hint(), "[LMB / X] nhom (Tigela de Comida)");
    EXPECT_EQ(bowl->global_position(), vec3(-1.8f, 0.8f, -9.8f));
}

TEST_F(YardFixtures, APetJumpingIntoThePoolSplashesAndSwimsBesideTheFloatingBall) {
    start_yard();
    PetPawn* dog = world->pawn.get();
    ASSERT_NE(dog, nullptr);
    // Starts 1.1 m above the surface at 0.5, so it drops in without any input.
    dog->set_global_position({7, 1.6f, 4.5f});
    run_for(3.0);
    // Exactly one in three seconds: bobbing after the fall must not count as jumping in again.
    EXPECT_EQ(count("splash"), 1);
    EXPECT_EQ(dog->in_water, 1);
    EXPECT_GT(dog->global_position().y, 0.2f);  // afloat, not on the bottom
    EXPECT_LT(dog->global_position().y, 0.6f);
    // Floating, it stays in the water: its own stroke never lifts it out to fall back in.
    int frames_out = 0;
    for (int i = 0; i < 180; ++i) {
        tree->step(1);
        frames_out += dog->in_water == 0 ? 1 : 0;
    }
    EXPECT_EQ(frames_out, 0);
    // The pool's ball floats with its centre about 0.19 m under the surface.
    Prop* ball = nullptr;
    // The ball is known by its item id and by lying near its place in the pool, so a ball
    // elsewhere in the yard is not taken for it.
    for (const auto& c : world->children())
        if (auto* p = dynamic_cast<Prop*>(c.get());
            p && p->item_id == "ball" &&
            glm::length(p->global_position() - vec3(7, 0.3f, 4)) < 1.5f)
            ball = p;
    ASSERT_NE(ball, nullptr);
    // It rests where lift equals weight: 1.6 * depth / 0.3 = 1 gives a depth of 0.1875 m.
    EXPECT_NEAR(ball->global_position().y, 0.5f - 0.1875f, 0.06f);
}

TEST_F(YardFixtures, InTheYardAPetCarriesAStickByItsButtonAndDigsUpABone) {
    start_yard();
    PetPawn* dog = world->pawn.get();
    ASSERT_NE(dog, nullptr);
    dog->set_global_position({-2, 0.2f, 3});  // just behind the first stick, facing it
    run_for(0.5);
    engine::ScriptedInput input(*tree);
    // Press and release are a step apart, so the game sees the button go down and up once.
    input.press_action("bite");
    tree->step(1);
    input.release_action("bite");
    tree->step(1);
    auto* bite = dog->get_component_as<Bite>("bite");
    ASSERT_NE(bite, nullptr);
    EXPECT_EQ(bite->held_id(), "stick");
    EXPECT_EQ(count("picked:stick"), 1);

    auto* spot = dynamic_cast<DigSpot*>(tree->first_node_in_group("dig_spot"));
    ASSERT_NE(spot, nullptr);
    // Called directly with the pet as the digger, so the pet need not walk to the spot.
    Prop* bone = spot->dig_up(dog);
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->parent(), world);
    EXPECT_EQ(count("dug_treasure"), 1);
    // Thrown up at 5 m/s, the bone is back down after about one second, so two leave it time to
    // land.
    run_for(2.0);
    EXPECT_GT(bone->global_position().y, 0.0f);  // landed on the lawn
}
