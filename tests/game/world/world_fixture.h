#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/core/core_fixture.h"
#include "game/world/backyard.h"

/// The services on a tree of the test's own, headless, and the world built on them: on the
/// game's shipped data, or on a tiny pack the test writes first.
struct WorldFixture : CoreFixture {
    grivvy::Backyard* world = nullptr;

    /// Starts the services on the shipped data (`shipped`) or on the files the test wrote,
    /// runs `before` on them, then builds the world as the main scene.
    void start_world(std::vector<std::string> args = {}, bool shipped = true,
                     std::function<void()> before = {}) {
        if (shipped) engine::io::set_game_dir({});
        start(std::move(args));
        if (before) before();
        tree->change_scene_to(std::make_unique<grivvy::Backyard>());
        tree->step();
        world = dynamic_cast<grivvy::Backyard*>(tree->current_scene());
        ASSERT_NE(world, nullptr);
    }

    /// A plain 3D root as the current scene, for nodes tested on their own.
    engine::Node3D* start_plain(bool shipped = false) {
        if (shipped) engine::io::set_game_dir({});
        start();
        tree->change_scene_to(std::make_unique<engine::Node3D>("Root"));
        tree->step();
        return dynamic_cast<engine::Node3D*>(tree->current_scene());
    }

    /// A widget of the world's HUD by its node name (null without the HUD or that widget).
    engine::Node* hud_widget(std::string_view name) const {
        engine::Node* hud = world ? world->find_child("Hud") : nullptr;
        engine::Node* root = hud ? hud->find_child("Root") : nullptr;
        return root ? root->find_child(name) : nullptr;
    }

    /// Steps the tree for about `seconds`.
    void run_for(double seconds) { tree->step(static_cast<int>(seconds * 60.0 + 0.5)); }
};
