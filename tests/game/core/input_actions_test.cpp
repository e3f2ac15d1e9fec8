/*
 * Checks which input actions exist once the services have started, and which device each player's
 * copy listens to. Player one uses the plain names, while players two to four have copies with the
 * prefixes p2_ to p4_ that keep only the joypad bindings. The tests look at the bindings in the
 * tree's InputMap and also send scripted input through it.
 */
#include "core_fixture.h"
#include "engine/input/input_map.h"
#include "engine/input/scripted_input.h"

using namespace grivvy;
using engine::InputBinding;
using engine::JoyAxis;
using engine::JoyButton;
using engine::Key;

namespace {

int count_prefixed(const engine::InputMap& map, std::string_view prefix) {
    int n = 0;
    for (const std::string& a : map.actions()) n += a.starts_with(prefix) ? 1 : 0;
    return n;
}

}  // namespace

TEST_F(CoreFixture, BaseActionsAndPlayerCopies) {
    start();
    auto& map = engine::InputMap::of(*tree);
    int ui = count_prefixed(map, "ui_");
    int copies =
        count_prefixed(map, "p2_") + count_prefixed(map, "p3_") + count_prefixed(map, "p4_");
    // Of the 28 base actions, music, tune and reset_save get no copies. The other 25, copied for
    // three players, make the 75 checked next.
    EXPECT_EQ(static_cast<int>(map.actions().size()) - ui - copies, 28);
    EXPECT_EQ(copies, 75);
    for (const char* none : {"music", "tune", "reset_save"})
        for (const char* p : {"p2_", "p3_", "p4_"})
            EXPECT_FALSE(map.has_action(std::string(p) + none)) << p << none;

    // A copy drops the Space key and moves the button to the device numbered one below the player:
    // 1 for p2, 2 for p3.
    EXPECT_EQ(map.action_get_events("p2_jump"),
              (std::vector<InputBinding>{InputBinding::joy_button(JoyButton::A, 1)}));
    EXPECT_EQ(map.action_get_events("p3_move_left"),
              (std::vector<InputBinding>{InputBinding::joy_axis(JoyAxis::LeftX, -1, 2)}));
    EXPECT_EQ(map.action_get_events("jump"),
              (std::vector<InputBinding>{InputBinding::key(Key::Space),
                                         InputBinding::joy_button(JoyButton::A, 0)}));
    EXPECT_FLOAT_EQ(map.action_get_deadzone("move_left"), 0.25f);
    EXPECT_FLOAT_EQ(map.action_get_deadzone("p4_sniff"), 0.25f);

    // A quarter push of the stick is the least that moves; W moves by its place.
    engine::ScriptedInput dev(*tree);
    // No device is named here, so the input comes from device 0, which is player one's;
    // p2_move_left must stay released.
    dev.move_axis(JoyAxis::LeftX, -0.24f);
    EXPECT_FALSE(map.is_action_pressed("move_left"));
    dev.move_axis(JoyAxis::LeftX, -0.3f);
    EXPECT_TRUE(map.is_action_pressed("move_left"));
    EXPECT_FALSE(map.is_action_pressed("p2_move_left"));
    dev.press_key(Key::W);
    EXPECT_TRUE(map.is_action_pressed("move_forward"));
    dev.press_button(JoyButton::A, 2);
    EXPECT_TRUE(map.is_action_pressed("p3_jump"));
    EXPECT_FALSE(map.is_action_pressed("jump"));
    // Zoomies answer either Shift key.
    for (Key shift : {Key::LShift, Key::RShift}) {
        dev.press_key(shift);
        EXPECT_TRUE(map.is_action_pressed("zoomies")) << static_cast<int>(shift);
        // Released before the next pass, so that each Shift key is shown to work without the
        // other.
        dev.release_key(shift);
        EXPECT_FALSE(map.is_action_pressed("zoomies"));
    }
}

TEST_F(CoreFixture, ActionsMadeBeforeStartGetCopiesAndJoiningRebinds) {
    // The tree is made by hand instead of with start(), because the custom action has to exist
    // before the services make the copies.
    tree = std::make_unique<engine::SceneTree>();
    auto& map = engine::InputMap::of(*tree);
    map.add_action("custom");
    map.action_add_event("custom", InputBinding::joy_button(JoyButton::Guide, 0));
    map.action_add_event("custom", InputBinding::key(Key::K));
    grivvy::start_services(*tree);
    EXPECT_EQ(map.action_get_events("p4_custom"),
              (std::vector<InputBinding>{InputBinding::joy_button(JoyButton::Guide, 3)}));

    // A feature's own copy, added later, moves with the player too.
    map.add_action("p2_gear_use", 0.25f);
    map.action_add_event("p2_gear_use", InputBinding::joy_button(JoyButton::DpadRight, 1));
    // Player index 1 is p2, and it joins on device 3. Every joypad binding under the p2_ prefix
    // checked below moves there, including the one added after the services started.
    game().add_player(1, 3);
    EXPECT_EQ(map.action_get_events("p2_jump"),
              (std::vector<InputBinding>{InputBinding::joy_button(JoyButton::A, 3)}));
    EXPECT_EQ(map.action_get_events("p2_move_back"),
              (std::vector<InputBinding>{InputBinding::joy_axis(JoyAxis::LeftY, 1, 3)}));
    EXPECT_EQ(map.action_get_events("p2_gear_use"),
              (std::vector<InputBinding>{InputBinding::joy_button(JoyButton::DpadRight, 3)}));
    // The other players keep their devices: p3 stays on 2 and the plain jump on 0.
    EXPECT_EQ(map.action_get_events("p3_jump"),
              (std::vector<InputBinding>{InputBinding::joy_button(JoyButton::A, 2)}));
    EXPECT_EQ(map.action_get_events("jump").back(), InputBinding::joy_button(JoyButton::A, 0));
}
