#pragma once
#include <cmath>

#include "engine/input/input_map.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/world_fixture.h"

/// The world with player 1's pet driven by bot input through the real input map, as a pad or
/// the self-check's bot would drive it.
struct BotPetFixture : WorldFixture {
    grivvy::PetPawn* pet = nullptr;

    /// One frame of bot input toward `target` on the ground; true once the pet is within
    /// `reach` (m) of it (then it stops).
    bool steer(glm::vec3 target, float reach) {
        glm::vec3 d = target - pet->global_position();
        d.y = 0.0f;
        if (glm::length(d) < reach) {
            pet->bot_input = {0.0f, 0.0f};
            return true;
        }
        d = glm::normalize(d);
        // The stick is read relative to the camera's heading.
        const float c = std::cos(pet->cam_yaw), s = std::sin(pet->cam_yaw);
        pet->bot_input = {d.x * c - d.z * s, d.x * s + d.z * c};
        tree->step();
        return false;
    }
    /// Steers toward `target` for at most `limit` seconds; true once within `reach` (m).
    bool walk_to(glm::vec3 target, float reach = 0.5f, double limit = 20.0) {
        for (int f = 0; f < int(limit * 60); ++f)
            if (steer(target, reach)) return true;
        pet->bot_input = {0.0f, 0.0f};
        return false;
    }
    /// A tap of this player's bite button, through the input map as a pad or key would.
    void tap_bite() {
        auto& in = engine::InputMap::of(*tree);
        in.action_press(pet->act("bite"));
        tree->step();
        in.action_release(pet->act("bite"));
        tree->step();
    }
};
