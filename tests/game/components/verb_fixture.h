#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "game/core/collision_layers.h"
#include "game/core/hooks.h"
#include "game/pawn/pet_fixture.h"

namespace verb_test {

using namespace pet_test;

/// An actor in "reactable" that notes every bark, pounce and wag it hears.
class Listener : public engine::Node3D,
                 public BarkReactor,
                 public PounceReactor,
                 public WagReactor {
  public:
    Listener() : engine::Node3D("Listener") { add_to_group("reactable"); }
    std::vector<float> barks;
    glm::vec3 bark_origin{0.0f};
    int pounces = 0, wags = 0;
    engine::Node* from = nullptr;
    void on_bark(float strength, glm::vec3 origin, engine::Node* who) override {
        barks.push_back(strength);
        bark_origin = origin;
        from = who;
    }
    void on_pounce(engine::Node* who) override {
        ++pounces;
        from = who;
    }
    void on_wag(PetPawn& pet) override {
        ++wags;
        from = &pet;
    }
};

/// A reactable actor without any of those hooks (like the family kid).
class Bystander : public engine::Node3D {
  public:
    Bystander() : engine::Node3D("Bystander") { add_to_group("reactable"); }
};

/// The pet fixture with the game events' data, loose boxes and presses through the input map.
struct VerbFixture : PetFixture {
    std::vector<std::pair<std::string, Json>> raised;  // every game event with its data

    void SetUp() override {
        PetFixture::SetUp();
        game().game_event.connect(
            [this](const std::string& name, const Json& data) { raised.emplace_back(name, data); });
    }
    engine::InputMap& in() { return engine::InputMap::of(*tree); }

    /// The data of the last event of that name; null when none was raised.
    const Json* last(const std::string& name) const {
        for (auto it = raised.rbegin(); it != raised.rend(); ++it)
            if (it->first == name) return &it->second;
        return nullptr;
    }
    /// A settled dog facing -z at `at`.
    RecordingPet* dog(vec3 at = {0, 0.2f, 0}, int index = 0) {
        RecordingPet* pet = spawn("dog", index, at);
        settle(pet);
        return pet;
    }
    /// A loose box of `mass` on the props layer, resting on the ground at `at`.
    engine::RigidBody3D* loose_box(vec3 at, float mass = 1.0f, float size = 0.3f) {
        auto* box = world->make_child<engine::RigidBody3D>("Box");
        box->set_collision_layer(layers::PROPS);
        box->set_collision_mask(layers::WORLD | layers::PROPS | layers::PETS);
        box->set_mass(mass);
        box->make_child<engine::CollisionShape3D>(std::make_shared<engine::BoxShape3D>(vec3(size)));
        box->set_global_position({at.x, size * 0.5f, at.z});
        return box;
    }
    template <class T = Listener>
    T* actor(vec3 at) {
        auto* a = world->make_child<T>();
        a->set_global_position(at);
        return a;
    }
    /// Holds a key, button or stick as a device would for `frames` physics frames, then lets go
    /// and steps once more.
    void hold(const engine::InputEvent& press, int frames) {
        input->hold(press, frames);
        tree->step();
    }
    static engine::InputEvent key(engine::Key k) {
        return engine::ScriptedInput::key_event(k, true);
    }
    static std::string bubble(const PetPawn* pet) {
        return pet->bubble->visible() ? pet->bubble->text() : std::string();
    }
};

}  // namespace verb_test
