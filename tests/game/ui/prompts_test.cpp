/*
 * Checks the names shown for a player's controls, mostly through tables of cases that go through
 * one helper. That helper sets the device flag, asks Prompts and compares the text. The names come
 * from the bindings in the input map, from the touch labels when touch is on, and from the chosen
 * language. The last device player 1 used is kept in a static flag shared by the whole program, so
 * the fixture clears it before and after each test. One test feeds raw events in a fixed order to
 * see that flag change, and the last runs with no game at all.
 */
#include <cmath>

#include "engine/input/input_map.h"
#include "game/core/core_fixture.h"
#include "game/ui/prompts.h"

using namespace grivvy;
using engine::InputBinding;
using engine::InputEvent;
using engine::InputType;

namespace {

// The services on the game's own data (its actions and catalogs), with the prompt flags reset.
struct PromptsTest : CoreFixture {
    // Both flags are static and would carry over from whatever ran before, so they are cleared
    // before the services start.
    void SetUp() override {
        CoreFixture::SetUp();
        engine::io::set_game_dir({});
        Prompts::p0_pad = false;
        Prompts::touch = false;
        start();
    }
    // Cleared here as well, because tests without this fixture read the same flags and do not
    // reset them.
    void TearDown() override {
        Prompts::p0_pad = false;
        Prompts::touch = false;
        CoreFixture::TearDown();
    }
    engine::InputMap& map() { return engine::InputMap::of(*tree); }
};

// Picks the Prompts call a case is about, so that one table can mix all four.
enum class Fn { Button, Tag, Pair, Chip };

// One question and its answer. Players count from 0, so 0 is player 1 and 3 is player 4; b stays
// null except for a pair.
struct Case {
    Fn fn;
    const char* a;
    const char* b;  // the second action of a pair
    int player;
    // Matters to player 0 only; the others are on a pad whatever it says.
    bool p0_pad;
    const char* expected;
};

std::string ask(const Case& c) {
    switch (c.fn) {
        case Fn::Button:
            return Prompts::button(c.a, c.player);
        case Fn::Tag:
            return Prompts::tag(c.a, c.player);
        case Fn::Pair:
            return Prompts::pair(c.a, c.b, c.player);
        case Fn::Chip:
            return Prompts::chip(c.a, c.player);
    }
    // Every enumerator returns above; this line gives the function a value on the path after the
    // switch.
    return {};
}

void expect_cases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        // Written anew for each case, so the cases do not depend on their order. The value of the
        // last case remains set afterwards.
        Prompts::p0_pad = c.p0_pad;
        // The second action is tested for null first, since a std::string must not be made from a
        // null pointer.
        EXPECT_EQ(ask(c), c.expected) << c.a << (c.b ? std::string(" + ") + c.b : "") << " player "
                                      << c.player << (c.p0_pad ? " (pad)" : "");
    }
}

InputEvent pad_button(int device, bool pressed = true) {
    InputEvent e;
    e.type = InputType::JoypadButton;
    e.button = 0;
    e.device = device;
    e.pressed = pressed;
    return e;
}
// Moves axis 0 to the given value; the sign is the direction, so a push to either side can be
// made.
InputEvent pad_axis(int device, float value) {
    InputEvent e;
    e.type = InputType::JoypadMotion;
    e.axis = 0;
    e.axis_value = value;
    e.device = device;
    return e;
}
// The device and the codes keep their defaults, for events where only the kind and the press
// matter.
InputEvent of_type(InputType type, bool pressed) {
    InputEvent e;
    e.type = type;
    e.pressed = pressed;
    return e;
}

}  // namespace

// The table runs through the same actions for a keyboard player, for player 1 on a pad and for the
// others. An action with no binding for a pad player, such as reset_save, gives a question mark,
// while a stick-only action on the keyboard still gets its pad name.
TEST_F(PromptsTest, NamesTheButtonOfEachPlayersDevice) {
    constexpr bool KB = false, PAD = true;
    expect_cases({
        // Player 1 on keyboard and mouse.
        {Fn::Button, "bite", nullptr, 0, KB, "LMB"},
        {Fn::Tag, "bark", nullptr, 0, KB, "[RMB]"},
        {Fn::Button, "pounce", nullptr, 0, KB, "E"},
        {Fn::Button, "jump", nullptr, 0, KB, "Space"},
        {Fn::Button, "zoomies", nullptr, 0, KB, "Shift"},  // either Shift key
        {Fn::Button, "build_rotate", nullptr, 0, KB, "Wheel"},
        {Fn::Button, "reset_save", nullptr, 0, KB, "F9"},
        {Fn::Button, "look_left", nullptr, 0, KB, "R-stick"},  // only a stick: its pad name
        {Fn::Pair, "build_prev", "build_next", 0, KB, "Z/X"},
        {Fn::Pair, "build_place", "build_cancel", 0, KB, "LMB/RMB"},
        {Fn::Chip, "move", nullptr, 0, KB, "WASD"},
        {Fn::Chip, "look", nullptr, 0, KB, "Mouse"},
        {Fn::Chip, "bite", nullptr, 0, KB, "LMB"},
        // Player 1 after touching the pad.
        {Fn::Button, "bite", nullptr, 0, PAD, "X"},
        {Fn::Button, "pause", nullptr, 0, PAD, "Start"},
        {Fn::Button, "help", nullptr, 0, PAD, "Back"},
        {Fn::Button, "reset_save", nullptr, 0, PAD, "?"},
        {Fn::Chip, "move", nullptr, 0, PAD, "L-stick"},
        {Fn::Chip, "look", nullptr, 0, PAD, "R-stick"},
        // Players 2 to 4 are always on a pad, whatever player 1 touched.
        {Fn::Button, "bite", nullptr, 1, KB, "X"},
        {Fn::Button, "zoomies", nullptr, 1, KB, "RT"},
        {Fn::Button, "sniff", nullptr, 2, KB, "LT"},
        {Fn::Button, "dig", nullptr, 3, KB, "RB"},
        {Fn::Button, "wag", nullptr, 1, KB, "LB"},
        {Fn::Button, "pounce", nullptr, 2, KB, "Y"},
        {Fn::Button, "play_dead", nullptr, 1, KB, "D-pad Down"},
        {Fn::Button, "move_left", nullptr, 1, KB, "L-stick"},
        {Fn::Chip, "move", nullptr, 3, KB, "L-stick"},
        {Fn::Chip, "look", nullptr, 2, KB, "R-stick"},
        {Fn::Pair, "build_prev", "build_next", 1, KB, "D-pad"},
        {Fn::Pair, "build_place", "build_cancel", 2, KB, "A/B"},
        {Fn::Pair, "jump", "build_place", 3, KB, "A"},  // one button for both: named once
        {Fn::Button, "reset_save", nullptr, 1, KB, "?"},
        {Fn::Button, "tune", nullptr, 2, KB, "?"},
        {Fn::Button, "music", nullptr, 3, KB, "?"},
        // A player's copy names the buttons of its base action.
        {Fn::Button, "p2_jump", nullptr, 1, KB, "A"},
        {Fn::Button, "p4_bite", nullptr, 3, KB, "X"},
        {Fn::Button, "p3_jump", nullptr, 0, KB, "Space"},
        // Nothing to name.
        {Fn::Button, "frisbee_throw", nullptr, 0, KB, "?"},
        {Fn::Tag, "frisbee_throw", nullptr, 1, KB, "[?]"},
        {Fn::Button, "p2_frisbee_throw", nullptr, 1, KB, "?"},
        {Fn::Button, "", nullptr, 0, KB, "?"},
    });
}

TEST_F(PromptsTest, BindingsAreTriedInOrderAndOddOnesGetNumberedNames) {
    auto add = [&](const char* name, std::vector<InputBinding> events) {
        // The bindings are added one at a time in the order given, because that order decides
        // which one is named.
        map().add_action(name);
        for (const InputBinding& e : events) map().action_add_event(name, e);
    };
    using engine::JoyButton;
    using engine::MouseButton;
    // Builds a binding from a bare number, for codes such as button 20 that are to have no name of
    // their own.
    auto raw = [](InputBinding::Kind kind, int code) {
        InputBinding b;
        b.kind = kind;
        b.code = code;
        return b;
    };
    using K = InputBinding::Kind;
    // The pad button stands first, but a keyboard player must skip it and get K, the first key,
    // not L. On the pad the same action gives Y.
    add("pad_first", {InputBinding::joy_button(JoyButton::Y), InputBinding::key(engine::Key::K),
                      InputBinding::key(engine::Key::L)});
    add("guide", {InputBinding::joy_button(JoyButton::Guide)});
    // Asked as a pair with itself, it takes the first binding both times and names it once; the
    // right stick never shows.
    add("sticks", {InputBinding::joy_button(JoyButton::LeftStick),
                   InputBinding::joy_button(JoyButton::RightStick)});
    add("odd_pad", {raw(K::JoyButton, 20), raw(K::JoyAxis, 7)});
    add("odd_axis", {raw(K::JoyAxis, 7)});
    add("middle", {InputBinding::mouse(MouseButton::Middle)});
    add("side_mouse", {raw(K::MouseButton, 8)});
    add("wheel_down", {InputBinding::mouse(MouseButton::WheelDown)});
    add("empty", {});
    // Falling back works one way only: "guide" has just a pad button and is still named for the
    // keyboard, but "middle" has just a mouse button and gives a pad player a question mark.
    expect_cases({
        {Fn::Button, "pad_first", nullptr, 0, false, "K"},
        {Fn::Button, "pad_first", nullptr, 0, true, "Y"},
        {Fn::Button, "guide", nullptr, 1, false, "Guide"},
        {Fn::Button, "guide", nullptr, 0, false, "Guide"},  // pad-only: named on the keyboard too
        {Fn::Pair, "sticks", "sticks", 1, false, "L-stick click"},
        {Fn::Button, "odd_pad", nullptr, 1, false, "Button 20"},
        {Fn::Button, "odd_axis", nullptr, 2, false, "Axis 7"},
        {Fn::Button, "middle", nullptr, 0, false, "MMB"},
        {Fn::Button, "side_mouse", nullptr, 0, false, "Mouse 8"},
        {Fn::Button, "wheel_down", nullptr, 0, false, "Wheel"},
        {Fn::Button, "middle", nullptr, 1, false, "?"},
        {Fn::Button, "empty", nullptr, 0, false, "?"},
        {Fn::Button, "empty", nullptr, 1, false, "?"},
    });
}

TEST_F(PromptsTest, TouchLabelsReplacePlayerOnesNamesInTheChosenLanguage) {
    Prompts::touch = true;
    // Touch controls take the mouse off the bite; the label does not care.
    map().action_erase_events("bite");
    // The pad button goes back in so that player 2 can still be told "X" below, while player 1
    // reads "Grab" whichever device the flag names.
    map().action_add_event("bite", InputBinding::joy_button(engine::JoyButton::X));
    expect_cases({
        {Fn::Button, "bite", nullptr, 0, false, "Grab"},
        {Fn::Button, "bite", nullptr, 0, true, "Grab"},
        {Fn::Button, "p2_bite", nullptr, 0, false, "Grab"},
        {Fn::Tag, "pause", nullptr, 0, false, "[II]"},
        {Fn::Button, "help", nullptr, 0, false, "?"},  // the label is a question mark
        {Fn::Button, "zoomies", nullptr, 0, false, "Joystick to the edge"},
        {Fn::Button, "move_back", nullptr, 0, false, "Joystick"},
        {Fn::Pair, "build_prev", "build_next", 0, false, "Change"},
        {Fn::Pair, "build_place", "build_cancel", 0, false, "Place/Exit"},
        {Fn::Chip, "move", nullptr, 0, false, "Joystick"},
        {Fn::Chip, "look", nullptr, 0, false, "Drag"},
        // No touch label: the device's name as before.
        {Fn::Button, "reset_save", nullptr, 0, false, "F9"},
        {Fn::Button, "look_left", nullptr, 0, false, "R-stick"},
        // Touch is player 1's alone.
        {Fn::Button, "bite", nullptr, 1, false, "X"},
        {Fn::Chip, "move", nullptr, 1, false, "L-stick"},
        {Fn::Pair, "build_prev", "build_next", 2, false, "D-pad"},
    });

    // The touch labels follow the language, but the pad's button names do not: player 2 still
    // reads "X".
    i18n().set_language("pt_BR");
    expect_cases({
        {Fn::Button, "bite", nullptr, 0, false, "Pegar"},
        {Fn::Pair, "build_prev", "build_next", 0, false, "Trocar"},
        {Fn::Chip, "move", nullptr, 0, false, "Joystick"},
        {Fn::Chip, "look", nullptr, 0, false, "Arrastar"},
        {Fn::Button, "wag", nullptr, 0, false, "Abanar!"},
        {Fn::Button, "bite", nullptr, 1, false, "X"},
    });
    // The catalog is asked directly because a name alone cannot prove an entry: "Joystick" reads
    // the same in both languages.
    auto pt = I18n::catalog("pt_BR");
    for (const char* label :
         {"Grab",     "Jump",  "Bark",  "Pounce", "Dig",  "Sniff",
          "Wag!",     "Flop",  "Build", "II",     "?",    "Photo",
          "Gear",     "Place", "Exit",  "Change", "Turn", "Joystick to the edge",
          "Joystick", "Drag"})
        EXPECT_TRUE(pt.contains(label)) << label;
}

TEST_F(PromptsTest, PlayerOneFollowsTheLastDeviceTouched) {
    // The steps build on each other: each starts from the flag the one before it left. An event
    // that must be ignored is therefore expected to keep the earlier value, so moving or dropping
    // a step can change what later ones should expect.
    struct Step {
        const char* what;
        InputEvent event;
        bool p0_pad_after;
    };
    InputEvent key_up = of_type(InputType::Key, false);
    // The stick has to go past 0.5, not just reach it, and the direction does not count: 0.5
    // changes nothing and -0.51 switches to the pad. Mouse motion is tried in both states, since
    // it must neither leave the pad nor choose it.
    const Step steps[] = {
        {"mouse motion", of_type(InputType::MouseMotion, false), false},
        {"another player's pad button", pad_button(1), false},
        {"a stick wobble of 0.5", pad_axis(0, 0.5f), false},
        {"another player's stick", pad_axis(2, 0.9f), false},
        {"the stick past 0.5", pad_axis(0, -0.51f), true},
        {"mouse motion", of_type(InputType::MouseMotion, false), true},
        {"a key let go", key_up, true},
        {"a touch", of_type(InputType::Touch, true), true},
        {"a drag", of_type(InputType::Drag, false), true},
        {"an action from code", of_type(InputType::Action, true), true},
        {"a mouse click", of_type(InputType::MouseButton, true), false},
        {"a pad button let go", pad_button(0, false), false},
        {"a pad button", pad_button(0), true},
        {"a key", of_type(InputType::Key, true), false},
    };
    for (const Step& s : steps) {
        Prompts::note_event(s.event);
        EXPECT_EQ(Prompts::p0_pad, s.p0_pad_after) << s.what;
        EXPECT_EQ(Prompts::uses_pad(0), s.p0_pad_after) << s.what;
        // Players 2 to 4 are checked after every step, so no event of player 1 may take them off
        // the pad.
        for (int p = 1; p <= 3; ++p) EXPECT_TRUE(Prompts::uses_pad(p)) << s.what;
    }
    // The switch shows in the names.
    Prompts::note_event(pad_axis(0, 0.8f));
    EXPECT_EQ(Prompts::chip("move", 0), "L-stick");
    Prompts::note_event(of_type(InputType::MouseButton, true));
    EXPECT_EQ(Prompts::chip("move", 0), "WASD");
}

TEST(PromptsWithoutServices, NothingToNameGivesQuestionMarks) {
    // Makes sure that no earlier test left a game running, as the answers below hold only without
    // one.
    EXPECT_EQ(Game::get(), nullptr);
    EXPECT_EQ(Prompts::button("bite", 0), "?");
    EXPECT_EQ(Prompts::tag("bite", 1), "[?]");
    // The move chip puts four key names together, "WASD" when they are bound, so four unknown keys
    // give four question marks. The look chip is a fixed word and needs no binding, but it does
    // need the pad flag to be off.
    EXPECT_EQ(Prompts::chip("move", 0), "????");
    EXPECT_EQ(Prompts::chip("look", 0), "Mouse");
}
