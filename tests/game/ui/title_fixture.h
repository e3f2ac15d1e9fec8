#pragma once
#include <string>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_server.h"
#include "game/ui/title.h"
#include "game/world/world_fixture.h"

/// The services on the shipped data, headless, and the game started as it starts: on the title
/// scene. Input goes in as the events a window would deliver.
struct TitleFixture : WorldFixture {
    /// Starts on the title; with `saved` a save file is there first.
    void start_title(std::vector<std::string> args = {}, bool saved = false) {
        engine::io::set_game_dir({});
        if (saved) user_file("grivvy_save.json", R"({"bones": 12, "smells": ["stick"]})");
        start(std::move(args));
        tree->change_scene(grivvy::Title::SCENE);
        tree->step(2);
    }
    grivvy::Title* title() const { return dynamic_cast<grivvy::Title*>(tree->current_scene()); }
    grivvy::Backyard* yard() const {
        return dynamic_cast<grivvy::Backyard*>(tree->current_scene());
    }

    void key(int code, bool pressed) {
        engine::InputEvent e;
        e.type = engine::InputType::Key;
        e.key = code;
        e.pressed = pressed;
        tree->push_input(e);
    }
    /// A press and a release of a key, a frame each.
    void tap_key(int code) {
        key(code, true);
        tree->step();
        key(code, false);
        tree->step();
    }
    void mouse(glm::vec2 at, bool pressed) {
        engine::InputEvent e;
        e.type = engine::InputType::MouseButton;
        e.button = 1;
        e.position = at;
        e.pressed = pressed;
        tree->push_input(e);
    }
    /// The middle of a control in window units, where a click lands on it.
    glm::vec2 centre_of(const engine::Control& c) const {
        const engine::Rect2 r = c.global_rect();
        return engine::UiServer::of(*tree).screen_transform().xform(r.position + r.size / 2.0f);
    }
    void click(const engine::Control& c) {
        const glm::vec2 at = centre_of(c);
        engine::InputEvent move;
        move.type = engine::InputType::MouseMotion;
        move.position = at;
        tree->push_input(move);
        mouse(at, true);
        tree->step();
        mouse(at, false);
        tree->step();
    }
};
