#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/input/input_map.h"
#include "game/components/mouth_carry.h"
#include "game/main_street/hydrant.h"
#include "game/main_street/vendor.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/main_street.h"
#include "game/world/world_fixture.h"

/// The whole world on the shipped data, with its main street, and player 1's pet played by
/// bot input: walking toward points and pressing its own buttons through the input map.
struct StreetFixture : WorldFixture {
    grivvy::MainStreet* street = nullptr;
    grivvy::PetPawn* pet = nullptr;
    std::vector<std::string> events;  // every game event, in the order raised

    void begin(std::vector<std::string> args = {}) {
        start_world(std::move(args), true, [this] {
            game().game_event.connect(
                [this](const std::string& name, const grivvy::Json&) { events.push_back(name); });
        });
        street = dynamic_cast<grivvy::MainStreet*>(world->find_child("MainStreet"));
        ASSERT_NE(street, nullptr);
        pet = world->pawn.get();
        ASSERT_NE(pet, nullptr);
        run_for(0.3);  // the pet lands
    }

    int count(const std::string& name) const {
        return int(std::count(events.begin(), events.end(), name));
    }

    /// Puts the pet at `at`, still, facing `toward`, its camera behind it.
    void place(glm::vec3 at, glm::vec3 toward) {
        pet->set_global_position(at);
        pet->velocity = glm::vec3(0.0f);
        const glm::vec3 d = toward - at;
        const float yaw = std::atan2(-d.x, -d.z);
        pet->set_rotation({0.0f, yaw, 0.0f});
        pet->cam_yaw = yaw;
        if (engine::Node3D* rig = pet->cam_rig.get()) rig->set_global_position(at);
    }

    /// The stick that moves the pet along `dir` (world, horizontal) whatever its camera.
    void push(glm::vec3 dir) {
        dir.y = 0.0f;
        if (glm::length(dir) < 1e-6f) {
            pet->bot_input = {0.0f, 0.0f};
            return;
        }
        dir = glm::normalize(dir);
        const float c = std::cos(pet->cam_yaw), s = std::sin(pet->cam_yaw);
        pet->bot_input = {dir.x * c - dir.z * s, dir.x * s + dir.z * c};
    }
    /// Walks toward `target` for at most `limit` seconds; true once within `reach`.
    bool walk_to(glm::vec3 target, float reach = 0.5f, double limit = 15.0) {
        for (int f = 0; f < int(limit * 60); ++f) {
            glm::vec3 d = target - pet->global_position();
            d.y = 0.0f;
            if (glm::length(d) < reach) {
                pet->bot_input = {0.0f, 0.0f};
                return true;
            }
            push(d);
            tree->step();
        }
        pet->bot_input = {0.0f, 0.0f};
        return false;
    }
    /// A tap of one of the pet's buttons, as a pad or key would press it.
    void tap(const std::string& action) {
        auto& in = engine::InputMap::of(*tree);
        in.action_press(pet->act(action));
        tree->step();
        in.action_release(pet->act(action));
        tree->step();
    }
    /// Walks at `target` (a body the bite can reach) until it is the bite's candidate, then
    /// taps bite. False when it never came within reach.
    bool bite_at(engine::Node3D& target, double limit = 10.0) {
        auto* bite = pet->get_component_as<grivvy::Bite>("bite");
        if (!bite) return false;
        for (int f = 0; f < int(limit * 60); ++f) {
            if (bite->candidate() == &target) {
                pet->bot_input = {0.0f, 0.0f};
                tap("bite");
                return true;
            }
            push(target.global_position() - pet->global_position());
            tree->step();
        }
        pet->bot_input = {0.0f, 0.0f};
        return false;
    }

    std::string where() const {
        const glm::vec3 p = pet->global_position();
        return "pet at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
               std::to_string(p.z) + ")";
    }
};
