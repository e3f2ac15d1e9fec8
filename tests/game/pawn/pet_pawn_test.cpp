#include <cmath>

#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "pet_fixture.h"

using namespace pet_test;
using engine::JoyAxis;
using engine::Key;

namespace {

std::vector<std::string> child_names(const engine::Node* n) {
    std::vector<std::string> out;
    for (const auto& c : n->children()) out.push_back(c->name());
    return out;
}

bool has_child(const engine::Node* n, const std::string& name) {
    return n->find_child(name) != nullptr;
}

}  // namespace

// ---- set-up ----

TEST_F(PetFixture, SetupNamesJoinsAndLayersThePet) {
    PetPawn* pet = spawn("dog");
    EXPECT_EQ(pet->name(), "Player_dog");
    EXPECT_TRUE(pet->is_in_group("player_pet"));
    EXPECT_TRUE(pet->is_in_group("reactable"));
    EXPECT_EQ(pet->collision_layer(), 4u);
    EXPECT_EQ(pet->collision_mask(), 1u | 2u | 4u | 8u);
    EXPECT_FLOAT_EQ(pet->floor_snap_length, 0.3f);
    EXPECT_NEAR(pet->floor_max_angle, engine::math::deg_to_rad(50.0f), 1e-5);

    // loco is the species' own locomotion section: a write through one is seen by the other.
    pet->loco()["walk_speed"] = 7.5;
    EXPECT_EQ(
        engine::json::num(engine::json::object(pet->species(), "locomotion"), "walk_speed", 0),
        7.5);
    // The copy is deep: the registry's record is untouched.
    EXPECT_EQ(engine::json::num(engine::json::object(reg().get_species("dog"), "locomotion"),
                                "walk_speed", 0),
              5.0);
}

TEST_F(PetFixture, SpeciesWithoutRecordFieldsFallsBack) {
    species("blob", "{}");
    PetPawn* pet = spawn("blob");
    EXPECT_EQ(pet->name(), "Player_blob");
    EXPECT_TRUE(pet->loco().is_object());
    EXPECT_FALSE(pet->has_verb("jump"));
    // Default sizes: the plush look is still built.
    EXPECT_EQ(pet->legs.size(), 4u);
    EXPECT_NEAR(pet->body_top, 0.21f, 1e-5);

    // Malformed numbers from a mod: a negative acceleration cannot fling the pet away, a size
    // of 0 still builds a body, a text where a number belongs takes the default.
    species("odd", R"({"locomotion": {"ground_accel": -30, "air_accel": -8,
                       "walk_speed": "fast"}, "body": {"height": 0}})");
    PetPawn* odd = spawn("odd", 1, {3, 0.2f, 0});
    EXPECT_EQ(Locomotion::from(odd->loco()).walk_speed, 5.0f);
    odd->bot_input = {1, 0};
    tree->step(60);
    EXPECT_LT(flat_speed(odd), 0.01f);
    EXPECT_TRUE(std::isfinite(odd->global_position().x));
    EXPECT_GT(odd->body_top, 0.0f);
}

TEST_F(PetFixture, PlayersWearTheirCoatsAndPollTheirOwnActions) {
    struct Case {
        int index;
        const char* coat;
        const char* pause;
    };
    const std::string species_coat =
        engine::json::text(engine::json::object(reg().get_species("dog"), "body"), "coat_color");
    for (Case c : {Case{0, "", "pause"}, Case{1, "#3b3b3b", "p2_pause"},
                   Case{2, "#f0f0f0", "p3_pause"}, Case{3, "#b5651d", "p4_pause"}}) {
        PetPawn* pet = spawn("dog", c.index, {c.index * 1.6f, 0.2f, 5});
        std::string want = c.index == 0 ? species_coat : c.coat;
        const grivvy::Json& body = engine::json::object(pet->species(), "body");
        EXPECT_EQ(engine::json::text(body, "coat_color"), want) << c.index;
        EXPECT_EQ(pet->act("pause"), c.pause);
        // The torso wears that coat.
        auto mat = std::dynamic_pointer_cast<engine::StandardMaterial3D>(
            pet->body_mesh->material_override());
        ASSERT_TRUE(mat);
        EXPECT_EQ(mat->albedo_color.to_hex(), engine::Color::hex(want).to_hex()) << c.index;
    }
}

TEST_F(PetFixture, ComponentsFollowTheSpeciesVerbs) {
    PetPawn* dog = spawn("dog", 0);
    const std::vector<std::string> in_order = {
        "Bite", "Bark",  "Pounce",       "PlayDead", "Dig",           "Sniff",
        "Wag",  "Build", "ElementState", "Needs",    "ZzWaggersOnly", "Autonomy"};
    std::vector<std::string> names = child_names(dog);
    auto pos = [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) - names.begin();
    };
    for (size_t i = 0; i < in_order.size(); ++i) {
        ASSERT_TRUE(has_child(dog, in_order[i])) << in_order[i];
        if (i > 0) {
            EXPECT_LT(pos(in_order[i - 1]), pos(in_order[i])) << in_order[i];
        }
    }
    // The components come after the body and camera nodes.
    EXPECT_LT(pos("CameraRig"), pos("Bite"));
    EXPECT_EQ(dog->get_component("play_dead"), dog->find_child("PlayDead"));
    EXPECT_EQ(dog->get_component("element_state"), dog->find_child("ElementState"));

    // The cat: no dig verb, so no Dig, but it barks; player 2 gets no autonomy.
    PetPawn* cat = spawn("cat", 1, {3, 0.2f, 0});
    EXPECT_EQ(cat->get_component("dig"), nullptr);
    EXPECT_NE(cat->get_component("bark"), nullptr);
    EXPECT_EQ(cat->get_component("autonomy"), nullptr);
    EXPECT_NE(cat->get_component("element_state"), nullptr);

    // No verbs and no needs: only the element state; an extra that refuses the pet is dropped.
    species("rock", R"({"verbs": []})");
    PetPawn* rock = spawn("rock", 2, {-3, 0.2f, 0});
    for (const auto& c : PetPawn::COMPONENTS)
        EXPECT_EQ(rock->get_component(c.verb), nullptr) << c.verb;
    EXPECT_NE(rock->get_component("element_state"), nullptr);
    EXPECT_EQ(rock->get_component("needs"), nullptr);
    EXPECT_EQ(rock->find_child("ZzWaggersOnly"), nullptr);
}

// ---- moving ----

TEST_F(PetFixture, TopSpeedAndAccelerationByMode) {
    // The dog: walk 5 m/s at 30 m/s², zoomies 10 at 9, swim 3 at 30, air 8.
    struct Case {
        const char* mode;
        float first_frame;  // speed after one frame from standstill
        float top;
    };
    const float dt = 1.0f / 60.0f;
    for (Case c :
         {Case{"walk", 30 * dt, 5.0f}, Case{"zoomies", 9 * dt, 10.0f}, Case{"swim", 30 * dt, 3.0f},
          Case{"sad", 30 * dt, 3.5f}, Case{"air", 8 * dt, 0.0f}}) {
        SCOPED_TRACE(c.mode);
        std::string mode = c.mode;
        RecordingPet* pet = spawn("dog", 0, {0, mode == "air" ? 30.0f : 0.2f, 0});
        // The needs write the mood factor every frame; without them it stays as set.
        if (engine::Node* needs = pet->get_component("needs")) needs->queue_free();
        if (mode != "air") settle(pet);
        if (mode == "swim") pet->in_water = 1;
        if (mode == "sad") pet->mood_mult = 0.7f;
        pet->bot_zoomies = mode == "zoomies";
        pet->bot_input = {0, -1};
        tree->step(1);
        EXPECT_NEAR(flat_speed(pet), c.first_frame, 1e-3);
        // Straight ahead at cam_yaw 0 is -z.
        EXPECT_LT(pet->velocity.z, 0.0f);
        if (mode != "air") {
            tree->step(120);
            EXPECT_NEAR(flat_speed(pet), c.top, 1e-3);
        }
        EXPECT_EQ(pet->zoomies, mode == "zoomies");
        pet->queue_free();
        tree->step(1);
    }
}

TEST_F(PetFixture, KeyboardSteersRelativeToTheCamera) {
    PetPawn* pet = spawn("dog");
    settle(pet);
    pet->cam_yaw = engine::math::PI * 0.5f;  // the camera looks along -x
    input->press_key(Key::W);
    tree->step(60);
    EXPECT_LT(pet->velocity.x, -4.9f);
    EXPECT_NEAR(pet->velocity.z, 0.0f, 0.01f);
    // The pet turned to face where it runs.
    EXPECT_NEAR(glm::dot(pet->forward(), vec3(-1, 0, 0)), 1.0f, 0.01f);
    input->release_all();
    tree->step(30);
    EXPECT_LT(flat_speed(pet), 0.01f);
}

TEST_F(PetFixture, ZoomiesNeedTheVerbAndDryLand) {
    // In water a dog swims instead; a cat (no swim) sinks and walks on the bottom.
    RecordingPet* dog = spawn("dog", 0, {0, 0.2f, 0});
    RecordingPet* cat = spawn("cat", 1, {5, 2.0f, 0});
    settle(dog);
    dog->in_water = 1;
    cat->in_water = 1;
    dog->bot_zoomies = cat->bot_zoomies = true;
    tree->step(2);
    EXPECT_FALSE(dog->zoomies);
    EXPECT_FALSE(cat->zoomies);
    tree->step(60);
    EXPECT_TRUE(cat->is_on_floor());
    EXPECT_LT(cat->global_position().y, 0.05f);
}

TEST_F(PetFixture, SwimmingFloatsUpToTheSurface) {
    auto* water = world->make_child<TestWater>("Pool");
    water->level = 2.0f;  // deep water over the ground
    water->add_to_group("water");
    RecordingPet* pet = spawn("dog");
    settle(pet);
    pet->in_water = 1;
    tree->step(240);
    // It rises at up to 1.2 m/s until 0.15 m under the surface, then eases to a stop.
    const float y = pet->global_position().y;
    EXPECT_GT(y, 2.0f - 0.15f);
    EXPECT_LT(y, 2.0f + 0.35f);
    EXPECT_NEAR(pet->velocity.y, 0.0f, 0.05f);
    tree->step(60);
    EXPECT_NEAR(pet->global_position().y, y, 0.05f);  // afloat, not sinking
    // One stroke up from the water is a first jump (no "hup!").
    pet->_try_jump(true);
    EXPECT_FLOAT_EQ(pet->velocity.y, 6.0f);
    EXPECT_FALSE(pet->bubble->visible());
}

TEST_F(PetFixture, LockedPetKeepsItsPlaceInMidAir) {
    RecordingPet* pet = spawn("dog", 0, {0, 3.0f, 0});
    pet->bot_input = {1, 0};
    tree->step(5);
    pet->control_locked = true;
    const vec3 at = pet->global_position();
    tree->step(60);
    EXPECT_EQ(pet->global_position(), at);
    pet->control_locked = false;
    tree->step(10);
    EXPECT_LT(pet->global_position().y, at.y - 0.1f);
}

// ---- jumping ----

TEST_F(PetFixture, DoubleJumpGainsMoreThanOneMetreTwenty) {
    RecordingPet* pet = spawn("dog");
    settle(pet);
    const float y0 = pet->global_position().y;
    input->hold_key(Key::Space, 15);  // 0.25 s
    EXPECT_EQ(pet->count("boing"), 1);
    input->hold_key(Key::Space, 12);  // 0.2 s
    EXPECT_EQ(pet->count("boing"), 2);
    EXPECT_GT(pet->global_position().y - y0, 1.2f);
    EXPECT_EQ(pet->bubble->text(), "hup!");
    EXPECT_EQ(pet->jumps_left(), 0);
}

TEST_F(PetFixture, NoDoubleJumpWithoutTheVerb) {
    species("hopper", R"({"verbs": ["jump"]})");
    RecordingPet* pet = spawn("hopper");
    settle(pet);
    const float y0 = pet->global_position().y;
    float peak = y0;
    input->hold_key(Key::Space, 15);
    input->hold_key(Key::Space, 2);
    for (int i = 0; i < 60; ++i) {
        tree->step(1);
        peak = std::max(peak, pet->global_position().y);
    }
    EXPECT_EQ(pet->count("boing"), 1);
    // One jump at 6 m/s under 1.5 g reaches about 1.22 m.
    EXPECT_LT(peak - y0, 1.3f);

    // Without `jump` at all, or in build mode, the button does nothing.
    species("sitter", R"({"verbs": []})");
    RecordingPet* sitter = spawn("sitter", 0, {4, 0.2f, 0});
    settle(sitter);
    pet->build_mode = true;
    input->hold_key(Key::Space, 2);
    EXPECT_EQ(sitter->count("boing"), 0);
    EXPECT_EQ(pet->count("boing"), 1);
}

TEST_F(PetFixture, WalkingOffAnEdgeKeepsTheJumpForTheAir) {
    species("hopper", R"({"verbs": ["jump"]})");
    ground({0, 1.5f, 0}, {2, 1, 2});  // a table top 2 m up
    RecordingPet* pet = spawn("hopper", 0, {0, 2.2f, 0});
    settle(pet);
    pet->bot_input = {1, 0};
    for (int i = 0; i < 120 && pet->is_on_floor(); ++i) tree->step(1);
    ASSERT_FALSE(pet->is_on_floor());
    pet->bot_input = {0, 0};
    input->hold_key(Key::Space, 1);
    EXPECT_EQ(pet->count("boing"), 1);
    EXPECT_EQ(pet->bubble->text(), "hup!");
}

// ---- zoomies and landings ----

TEST_F(PetFixture, ZoomiesEventOncePerRun) {
    RecordingPet* pet = spawn("dog");
    settle(pet);
    input->press_key(Key::LShift);
    input->press_key(Key::W);
    // Accelerating at 9 m/s² passes 7 m/s after 0.78 s; the event comes 2 s later.
    int first_at = -1;
    for (int i = 0; i < 300; ++i) {
        tree->step(1);
        if (first_at < 0 && events["zoomies"] == 1) first_at = i;
    }
    EXPECT_EQ(events["zoomies"], 1);
    EXPECT_NEAR(first_at / 60.0, 0.78 + 2.0, 0.1);

    // Letting go starts a new run.
    input->release_key(Key::LShift);
    tree->step(2);
    input->press_key(Key::LShift);
    tree->step(60 * 2 + 10);
    EXPECT_EQ(events["zoomies"], 2);
    input->release_all();
}

TEST_F(PetFixture, OneThudFromAFallNoneFromAKerb) {
    RecordingPet* faller = spawn("dog", 0, {0, 2.5f, 0});
    tree->step(90);
    EXPECT_TRUE(faller->is_on_floor());
    EXPECT_EQ(faller->count("thud"), 1);

    ground({10, 0.075f, 0}, {2, 0.15f, 2});  // a kerb, 15 cm high
    RecordingPet* walker = spawn("dog", 1, {10, 0.3f, 0});
    settle(walker);
    walker->bot_input = {1, 0};
    tree->step(60);
    EXPECT_GT(walker->global_position().x, 11.5f);
    EXPECT_TRUE(walker->is_on_floor());
    EXPECT_EQ(walker->count("thud"), 0);
}

// ---- others' barks, pounces and bumps ----

TEST_F(PetFixture, StrongBarkCloseByKnocksThePetOver) {
    struct Case {
        float strength, distance;
        bool locked;
        bool flops;
    };
    for (Case c : {Case{0.89f, 1.0f, false, false}, Case{1.0f, 4.5f, false, false},
                   Case{0.95f, 3.0f, false, true}, Case{0.95f, 3.0f, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.strength << " at " << c.distance);
        RecordingPet* pet = spawn("dog");
        settle(pet);
        pet->control_locked = c.locked;
        auto* pd = pet->get_component_as<PlayDeadHooks>("play_dead");
        ASSERT_NE(pd, nullptr);
        const vec3 origin = pet->global_position() + vec3(-c.distance, 0, 0);
        pet->on_bark(c.strength, origin, world);
        EXPECT_EQ(pd->ragdoll() != nullptr, c.flops);
        if (auto* stand_in = dynamic_cast<StandInPlayDead*>(pd); stand_in && c.flops) {
            EXPECT_EQ(stand_in->spins, std::vector<float>{1.5f});
            EXPECT_NEAR(pet->velocity.x, 4.0f, 1e-4);  // pushed away from the barker
            EXPECT_NEAR(pet->velocity.y, 2.0f, 1e-4);
        }
        pet->queue_free();
        tree->step(1);
    }
    // Its own bark, and a pet without PlayDead, are passed over.
    RecordingPet* self = spawn("dog");
    self->on_bark(1.0f, self->global_position(), self);
    EXPECT_EQ(self->get_component_as<PlayDeadHooks>("play_dead")->ragdoll(), nullptr);
    species("stiff", R"({"verbs": ["bark"]})");
    RecordingPet* stiff = spawn("stiff", 1, {3, 0.2f, 0});
    stiff->on_bark(1.0f, stiff->global_position() + vec3(1, 0, 0), self);
    EXPECT_EQ(stiff->velocity, vec3(0.0f));
}

TEST_F(PetFixture, PounceOnAPetMakesADogpile) {
    RecordingPet* pouncer = spawn("dog", 0, {0, 0.2f, 0});
    RecordingPet* pet = spawn("dog", 1, {2, 0.2f, 0});
    pouncer->velocity = {5, 2, 0};
    pet->on_pounce(pouncer);
    auto* pd = pet->get_component_as<PlayDeadHooks>("play_dead");
    EXPECT_NE(pd->ragdoll(), nullptr);
    EXPECT_EQ(events["dogpile"], 1);
    if (auto* stand_in = dynamic_cast<StandInPlayDead*>(pd)) {
        EXPECT_EQ(stand_in->spins, std::vector<float>{2.0f});
        EXPECT_NEAR(pet->velocity.x, 3.0f, 1e-4);
        EXPECT_NEAR(pet->velocity.y, 1.2f + 3.0f, 1e-4);
    }
    pouncer->on_pounce(pouncer);
    EXPECT_EQ(events["dogpile"], 1);
}

namespace {

class BumpCounter : public engine::StaticBody3D, public grivvy::BumpReactor {
  public:
    int bumps = 0;
    vec3 last{0.0f};
    void on_bumped(PetPawn&, vec3 v) override {
        ++bumps;
        last = v;
    }
};

}  // namespace

TEST_F(PetFixture, WalkingIntoThingsShovesPropsAndTellsWhoListens) {
    RecordingPet* pet = spawn("dog");
    settle(pet);
    auto box = std::make_unique<engine::RigidBody3D>("Box");
    box->set_mass(1.0f);
    box->set_position({0, 0.25f, -1.5f});
    box->make_child<engine::CollisionShape3D>(std::make_shared<engine::BoxShape3D>(vec3(0.5f)));
    auto* b = world->add_child(std::move(box));
    tree->step(10);
    pet->bot_input = {0, -1};
    float best = 0.0f;
    for (int i = 0; i < 60; ++i) {
        tree->step(1);
        best = std::min(best, b->linear_velocity().z);
    }
    EXPECT_LT(best, -0.3f);  // shoved the way the pet walks

    auto wall = std::make_unique<BumpCounter>();
    wall->set_position({6, 0.5f, 0});
    wall->make_child<engine::CollisionShape3D>(std::make_shared<engine::BoxShape3D>(vec3(1)));
    auto* w = world->add_child(std::move(wall));
    RecordingPet* runner = spawn("dog", 1, {3.5f, 0.2f, 0});
    settle(runner);
    runner->bot_input = {1, 0};
    tree->step(60);
    EXPECT_GT(w->bumps, 0);
    EXPECT_GT(w->last.x, 0.0f);
}
