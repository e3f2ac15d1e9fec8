#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/plugins.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics.h"
#include "engine/scene/label3d.h"
#include "game/core/core_fixture.h"
#include "game/pawn/pet_pawn.h"

namespace pet_test {

using namespace grivvy;
using glm::vec3;

/// A pet that notes the sounds it plays.
class RecordingPet : public PetPawn {
  public:
    std::vector<std::string> sounds;
    int count(const std::string& name) const {
        return int(std::count(sounds.begin(), sounds.end(), name));
    }

  protected:
    void play_sound(const std::string& sound, float pitch, float volume_db) override {
        sounds.push_back(sound);
        PetPawn::play_sound(sound, pitch, volume_db);
    }
};

/// Stands in for a verb component that this build has not got yet.
class StandInComponent : public engine::Node {};

/// Stands in for PlayDead: a flop leaves a torso body in the world and notes its spin.
class StandInPlayDead : public engine::Node, public PlayDeadHooks {
  public:
    std::vector<float> spins;
    void flop(float extra_spin) override {
        spins.push_back(extra_spin);
        auto* pet = dynamic_cast<engine::Node3D*>(parent());
        if (!pet || !pet->parent() || torso_) return;
        auto* t = pet->parent()->make_child<engine::RigidBody3D>("RagdollTorso");
        t->set_global_position(pet->global_position() + vec3(0.5f, 0.3f, 0));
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

/// An extra component that only takes pets with a tail-wag verb.
class WaggersOnly : public engine::Node, public PetComponentFilter {
  public:
    bool applies(PetPawn& pawn) override { return pawn.has_verb("wag"); }
};

/// A pool's surface for swimming.
class TestWater : public engine::Node3D, public WaterSurface {
  public:
    using Node3D::Node3D;
    float level = 0.5f;
    float surface_y() const override { return level; }
};

/// The services on the game's shipped data, a world with a ground slab, stand-ins for the
/// components that do not exist yet, and helpers to spawn pets and count game events.
struct PetFixture : CoreFixture {
    static constexpr const char* WAGGERS_ONLY = "game/components/extra/zz_waggers_only.cpp";

    engine::Node3D* world = nullptr;
    std::unique_ptr<engine::ScriptedInput> input;
    std::map<std::string, int> events;

    static void register_stand_ins() {
        static bool done = false;
        if (done) return;
        done = true;
        auto stand_in = [](const char* path, engine::Plugins::Factory f) {
            if (!engine::Plugins::exists(path)) engine::Plugins::add(path, std::move(f));
        };
        stand_in("game/components/play_dead.cpp",
                 [] { return std::make_unique<StandInPlayDead>(); });
        for (const auto& c : PetPawn::COMPONENTS)
            stand_in(c.script, [] { return std::make_unique<StandInComponent>(); });
        for (const char* p :
             {PetPawn::ELEMENT_STATE_SCRIPT, PetPawn::NEEDS_SCRIPT, PetPawn::AUTONOMY_SCRIPT})
            stand_in(p, [] { return std::make_unique<StandInComponent>(); });
        engine::Plugins::add(WAGGERS_ONLY, [] { return std::make_unique<WaggersOnly>(); });
    }

    void SetUp() override {
        CoreFixture::SetUp();
        register_stand_ins();
        engine::io::set_game_dir({});  // the shipped data
        start();
        grown_up_pets();
        auto scene = std::make_unique<engine::Node3D>("World");
        world = scene.get();
        tree->change_scene_to(std::move(scene));
        tree->step(1);
        ground({0, -0.5f, 0}, {400, 1, 400});
        input = std::make_unique<engine::ScriptedInput>(*tree);
        game().game_event.connect(
            [this](const std::string& name, const grivvy::Json&) { ++events[name]; });
    }
    void TearDown() override {
        input.reset();
        CoreFixture::TearDown();
    }

    engine::StaticBody3D* ground(vec3 centre, vec3 size) {
        auto body = std::make_unique<engine::StaticBody3D>("Ground");
        body->set_position(centre);
        body->make_child<engine::CollisionShape3D>(std::make_shared<engine::BoxShape3D>(size));
        return world->add_child(std::move(body));
    }

    /// Adds a species record to the registry (the pack's own are kept).
    void species(const std::string& id, const std::string& json) {
        auto rec = engine::json::parse(json);
        ASSERT_TRUE(rec.has_value()) << json;
        (*rec)["id"] = id;
        reg().species.put(id, *rec);
    }

    RecordingPet* spawn(const std::string& species_id = "dog", int index = 0,
                        vec3 pos = {0, 0.2f, 0}) {
        auto pet = std::make_unique<RecordingPet>();
        pet->setup(species_id, index);
        pet->set_position(pos);
        auto* p = world->add_child(std::move(pet));
        if (p->cam_rig) p->cam_rig->set_global_position(pos);
        return p;
    }

    /// Steps until the pet stands on the floor (at most 2 s).
    void settle(PetPawn* pet) {
        for (int i = 0; i < 120 && !pet->is_on_floor(); ++i) tree->step(1);
        ASSERT_TRUE(pet->is_on_floor());
    }

    static float flat_speed(const PetPawn* pet) {
        return glm::length(glm::vec2(pet->velocity.x, pet->velocity.z));
    }
};

}  // namespace pet_test
