/*
 * Feeds synthetic input events into a scene tree built fresh for each test, and compares
 * rectangles with a tolerance. Each input helper fills one event and pushes it through the tree,
 * so controls are driven by input rather than called directly. No helper steps the tree.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/core/scene_tree.h"
#include "engine/ui/ui_server.h"

// A tree with its interface and a scene node to hang controls on.
struct UiTest : ::testing::Test {
    // Must stay declared first: members initialise in declaration order, and the two below are
    // built from it.
    engine::SceneTree tree;
    engine::UiServer& ui = engine::UiServer::of(tree);
    engine::Node* scene = tree.root()->make_child<engine::Node>("Scene");

    template <class T, class... A>
    T* add(A&&... args) {
        return scene->make_child<T>(std::forward<A>(args)...);
    }

    void click(glm::vec2 at, bool pressed, int button = 1) {
        engine::InputEvent e;
        e.type = engine::InputType::MouseButton;
        e.button = button;
        e.pressed = pressed;
        e.position = at;
        tree.push_input(e);
    }
    // Press and release share one point, with no motion event before or between them.
    void tap(glm::vec2 at) {
        click(at, true);
        click(at, false);
    }
    void move_mouse(glm::vec2 at) {
        engine::InputEvent e;
        e.type = engine::InputType::MouseMotion;
        e.position = at;
        tree.push_input(e);
    }
    void key(int code, bool pressed = true, bool echo = false) {
        engine::InputEvent e;
        e.type = engine::InputType::Key;
        e.key = code;
        e.pressed = pressed;
        e.echo = echo;
        tree.push_input(e);
    }
    void press_key(int code) {
        key(code, true);
        key(code, false);
    }
    // Sends the whole string as one Text event with no Key events; press_key does the reverse.
    void type(const std::string& text) {
        engine::InputEvent e;
        e.type = engine::InputType::Text;
        e.text = text;
        tree.push_input(e);
    }
    void action(const std::string& name, bool pressed) {
        engine::InputEvent e;
        e.type = engine::InputType::Action;
        e.action = name;
        e.pressed = pressed;
        tree.push_input(e);
    }
};

// The tolerance is absolute: for an expected 100, 100.0005 passes and 100.002 fails. EXPECT lets
// one call report all four mismatches.
inline void expect_rect(const engine::Rect2& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.position.x, x, 1e-3f);
    EXPECT_NEAR(r.position.y, y, 1e-3f);
    EXPECT_NEAR(r.size.x, w, 1e-3f);
    EXPECT_NEAR(r.size.y, h, 1e-3f);
}
