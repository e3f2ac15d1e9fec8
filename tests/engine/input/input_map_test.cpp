/*
 * Feeds scripted device events into a tree and checks how its InputMap turns them into action
 * states, strengths and vectors. Events change the held state at once, while the "just pressed"
 * and "just released" answers depend on the frames run since then and on whether a physics or a
 * drawn frame asks. A watcher node therefore reads the map from inside both callbacks and logs the
 * answers as short strings. The fixture gives each test a new tree with its own map, so bindings
 * and held keys do not leak between tests.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/input/scripted_input.h"

using namespace engine;
using B = InputBinding;

namespace {

// Notes what one action reads like from physics callbacks and from frame callbacks.
struct Watcher : Node {
    // Read anew at each note, so a test can point the same watcher at another action midway.
    std::string action;
    std::vector<std::string> log;
    std::vector<InputEvent> seen;
    explicit Watcher(std::string a) : Node("Watcher"), action(std::move(a)) {}
    // Writes one entry such as "phys PJ-": P for held, J for just pressed, R for just released, a
    // dash for no. It must run inside a callback, because the J and R answers differ between
    // physics and drawn frames.
    void note(const char* where) {
        auto& map = InputMap::of(*tree());
        std::string s = where;
        s += map.is_action_pressed(action) ? " P" : " -";
        s += map.is_action_just_pressed(action) ? "J" : "-";
        s += map.is_action_just_released(action) ? "R" : "-";
        log.push_back(s);
    }
    void physics_process(double) override { note("phys"); }
    void process(double) override { note("frame"); }
    void input(const InputEvent& e) override { seen.push_back(e); }
};

struct InputFixture : ::testing::Test {
    // Must stay the first member: map and dev are built from the tree, and members are initialised
    // in order of declaration.
    SceneTree tree;
    InputMap& map = InputMap::of(tree);
    ScriptedInput dev{tree};
    // The tree owns the watcher; the returned pointer is valid as long as the node stays in it.
    Watcher* watch(const std::string& action) {
        return tree.root()->add_child(std::make_unique<Watcher>(action));
    }
};

}  // namespace

TEST_F(InputFixture, JustPressedHoldsForOnePhysicsAndOneDrawnFrame) {
    map.add_action("jump");
    map.action_add_event("jump", B::key(Key::Space));
    Watcher* w = watch("jump");
    dev.press_key(Key::Space);
    tree.step(2);
    dev.release_key(Key::Space);
    tree.step(2);
    EXPECT_EQ(w->log, (std::vector<std::string>{"phys PJ-", "frame PJ-", "phys P--", "frame P--",
                                                "phys --R", "frame --R", "phys ---", "frame ---"}));
    // Outside the callbacks the last drawn frame counts: right after a step the change reads.
    dev.press_key(Key::Space);
    // No frame has run since the press, so the last drawn frame knows nothing of it yet.
    EXPECT_FALSE(map.is_action_just_pressed("jump"));
    tree.step();
    EXPECT_TRUE(map.is_action_just_pressed("jump"));
}

TEST_F(InputFixture, TapBetweenFramesAndSeveralPhysicsFramesPerDrawnFrame) {
    map.add_action("rotate");
    map.action_add_event("rotate", B::mouse(MouseButton::WheelUp));
    Watcher* w = watch("rotate");
    // The wheel presses and lets go at once: both callbacks still see the press.
    dev.push(ScriptedInput::mouse_event(MouseButton::WheelUp, true));
    dev.push(ScriptedInput::mouse_event(MouseButton::WheelUp, false));
    // Physics and drawn frames each keep their own view of changes. The first physics frame uses
    // up the tap, the second reads nothing, and the drawn frame after them still sees it. P is
    // missing because the wheel is no longer held.
    tree.physics_frame(SceneTree::PHYSICS_DT);
    tree.physics_frame(SceneTree::PHYSICS_DT);
    tree.process_frame(SceneTree::PHYSICS_DT);
    EXPECT_EQ(w->log, (std::vector<std::string>{"phys -JR", "phys ---", "frame -JR"}));
    // A press made by code inside a physics callback counts from the next frames on.
    w->log.clear();
    map.add_action("bark");
    struct Presser : Node {
        void physics_process(double) override { InputMap::of(*tree()).action_press("bark"); }
    };
    // Added after the watcher, so the watcher has already read the action when this node presses
    // it in the same physics frame.
    Presser* p = tree.root()->add_child(std::make_unique<Presser>());
    w->action = "bark";
    tree.physics_frame(SceneTree::PHYSICS_DT);
    // Keeps the next physics frame from pressing again, so its "PJ-" comes from the one press
    // above.
    p->set_physics_process(false);
    tree.process_frame(SceneTree::PHYSICS_DT);
    tree.physics_frame(SceneTree::PHYSICS_DT);
    EXPECT_EQ(w->log, (std::vector<std::string>{"phys ---", "frame PJ-", "phys PJ-"}));
}

TEST_F(InputFixture, AxisDeadZoneStrengthAndDirection) {
    map.add_action("right", 0.25f);
    map.add_action("left", 0.25f);
    // Both directions of one axis are bound, each to its own action, so a single stick value can
    // press one and release the other.
    map.action_add_event("right", B::joy_axis(JoyAxis::LeftX, +1));
    map.action_add_event("left", B::joy_axis(JoyAxis::LeftX, -1));
    struct Case {
        float value;
        bool right, left;
        float strength, rescaled, raw;
    };
    // The dead zone value itself counts as pressed, but with a rescaled strength of 0. Past it the
    // rescaled strength is (value - 0.25) / (1 - 0.25), so 0.625 gives 0.375 / 0.75 = 0.5. The
    // plain strength stays at the stick's value.
    const Case cases[] = {
        {0.2f, false, false, 0.0f, 0.0f, 0.2f},  // below the dead zone: raw only
        {0.25f, true, false, 0.25f, 0.0f, 0.25f},
        {0.625f, true, false, 0.625f, 0.5f, 0.625f},
        {1.0f, true, false, 1.0f, 1.0f, 1.0f},
        {-0.8f, false, true, 0.0f, 0.0f, 0.0f},  // the other way releases "right"
        {0.0f, false, false, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        dev.move_axis(JoyAxis::LeftX, c.value);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(map.is_action_pressed("right"), c.right);
        EXPECT_EQ(map.is_action_pressed("left"), c.left);
        EXPECT_FLOAT_EQ(map.get_action_strength("right"), c.strength);
        // The extra true asks for the strength rescaled past the dead zone.
        EXPECT_FLOAT_EQ(map.get_action_strength("right", true), c.rescaled);
        EXPECT_FLOAT_EQ(map.get_action_raw_strength("right"), c.raw);
    }
    dev.move_axis(JoyAxis::LeftX, -0.8f);
    // The second action's strength minus the first's, without rescaling: 0 - 0.8.
    EXPECT_FLOAT_EQ(map.get_axis("left", "right"), -0.8f);
}

TEST_F(InputFixture, VectorHasACircularDeadZone) {
    for (const char* a : {"l", "r", "f", "b"}) map.add_action(a, 0.25f);
    map.action_add_event("l", B::joy_axis(JoyAxis::LeftX, -1));
    map.action_add_event("r", B::joy_axis(JoyAxis::LeftX, +1));
    map.action_add_event("f", B::joy_axis(JoyAxis::LeftY, -1));
    map.action_add_event("b", B::joy_axis(JoyAxis::LeftY, +1));
    struct Case {
        float x, y;
        glm::vec2 want;
    };
    // The dead zone is applied to the length of the raw push, not to each axis. For (0.2, -0.2)
    // the length is 0.2828, rescaled to (0.2828 - 0.25) / 0.75 = 0.0438; times 0.7071 per axis
    // this gives 0.0310. Cutting each axis on its own would give zero.
    const Case cases[] = {
        {0.2f, 0.0f, {0.0f, 0.0f}},          // inside the circle
        {0.2f, -0.2f, {0.0310f, -0.0310f}},  // each axis under 0.25, the push is past it
        {0.625f, 0.0f, {0.5f, 0.0f}},        // rescaled past the dead zone
        {1.0f, 1.0f, {0.7071f, 0.7071f}},    // limited to length 1
    };
    for (const Case& c : cases) {
        dev.move_axis(JoyAxis::LeftX, c.x);
        dev.move_axis(JoyAxis::LeftY, c.y);
        glm::vec2 v = map.get_vector("l", "r", "f", "b");
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_NEAR(v.x, c.want.x, 1e-3);
        EXPECT_NEAR(v.y, c.want.y, 1e-3);
    }
}

TEST_F(InputFixture, SourcesDevicesAndRebinding) {
    map.add_action("p2_jump");
    // The last argument picks the pad: this action listens to pad 1 only, "jump" to pad 0, and
    // "any_a" to each pad.
    map.action_add_event("p2_jump", B::joy_button(JoyButton::A, 1));
    map.add_action("jump");
    map.action_add_event("jump", B::key(Key::Space));
    map.action_add_event("jump", B::joy_button(JoyButton::A, 0));
    map.add_action("any_a");
    map.action_add_event("any_a", B::joy_button(JoyButton::A, ALL_DEVICES));

    dev.press_button(JoyButton::A, 1);
    EXPECT_TRUE(map.is_action_pressed("p2_jump"));
    EXPECT_FALSE(map.is_action_pressed("jump"));
    EXPECT_TRUE(map.is_action_pressed("any_a"));

    // Two sources hold one action: letting go of one keeps it held.
    dev.press_key(Key::Space);
    dev.press_button(JoyButton::A, 0);
    dev.release_key(Key::Space);
    EXPECT_TRUE(map.is_action_pressed("jump"));
    dev.release_button(JoyButton::A, 0);
    EXPECT_FALSE(map.is_action_pressed("jump"));

    // Rebinding lets go of what the old binding held; a code press survives it.
    map.action_press("p2_jump", 0.4f);
    map.action_erase_events("p2_jump");
    map.action_add_event("p2_jump", B::joy_button(JoyButton::A, 3));
    EXPECT_TRUE(map.is_action_pressed("p2_jump"));
    // 0.4 and not 1 shows that the pad's share went with its binding and only the code press is
    // left.
    EXPECT_FLOAT_EQ(map.get_action_strength("p2_jump"), 0.4f);
    map.action_release("p2_jump");
    EXPECT_FALSE(map.is_action_pressed("p2_jump"));
    // Lets go of the old pad and presses the new one, so the action can only be held through the
    // new binding.
    dev.release_button(JoyButton::A, 1);
    dev.press_button(JoyButton::A, 3);
    EXPECT_TRUE(map.is_action_pressed("p2_jump"));
    EXPECT_EQ(map.action_get_events("p2_jump"),
              (std::vector<InputBinding>{B::joy_button(JoyButton::A, 3)}));

    // Unknown actions read as idle and ignore presses.
    map.action_press("nope");
    EXPECT_FALSE(map.is_action_pressed("nope"));
    EXPECT_TRUE(map.action_get_events("nope").empty());
    map.erase_action("jump");
    EXPECT_FALSE(map.has_action("jump"));
    EXPECT_EQ(std::count(map.actions().begin(), map.actions().end(), "jump"), 0);
}

TEST_F(InputFixture, ActionEventsFlowLikeADevice) {
    map.add_action("bite");
    Watcher* w = watch("bite");
    // Names the action directly, with no binding involved, yet updates the map and reaches the
    // input hooks like a key event.
    dev.push(ScriptedInput::action_event("bite", true, 0.7f));
    EXPECT_TRUE(map.is_action_pressed("bite"));
    EXPECT_FLOAT_EQ(map.get_action_strength("bite"), 0.7f);
    ASSERT_EQ(w->seen.size(), 1u);
    // This overload asks about the one event given; the overload with only a name asks about the
    // current state.
    EXPECT_TRUE(map.is_action_pressed(w->seen[0], "bite"));
    EXPECT_TRUE(map.event_is_action(w->seen[0], "bite"));
    EXPECT_FALSE(map.event_is_action(w->seen[0], "bark"));
    tree.step();
    EXPECT_EQ(w->log, (std::vector<std::string>{"phys PJ-", "frame PJ-"}));
    dev.push(ScriptedInput::action_event("bite", false));
    EXPECT_FALSE(map.is_action_pressed("bite"));
    EXPECT_TRUE(map.is_action_released(w->seen.back(), "bite"));
}

TEST_F(InputFixture, EventHelpersForInputHooks) {
    map.add_action("music");
    map.action_add_event("music", B::key(Key::M));
    map.add_action("look", 0.5f);
    map.action_add_event("look", B::joy_axis(JoyAxis::RightX, -1));

    auto m_down = ScriptedInput::key_event(Key::M, true);
    // The third argument marks a key repeat. Such an event counts as a press only if the query
    // allows it with its own third argument.
    auto m_repeat = ScriptedInput::key_event(Key::M, true, true);
    auto m_up = ScriptedInput::key_event(Key::M, false);
    EXPECT_TRUE(map.is_action_pressed(m_down, "music"));
    EXPECT_FALSE(map.is_action_pressed(m_repeat, "music"));
    EXPECT_TRUE(map.is_action_pressed(m_repeat, "music", true));
    EXPECT_TRUE(map.is_action_released(m_up, "music"));
    EXPECT_TRUE(map.event_is_action(m_up, "music"));
    EXPECT_FALSE(map.event_is_action(ScriptedInput::key_event(Key::N, true), "music"));

    // The action is bound to the negative side with a dead zone of 0.5: -0.7 is a press, -0.3
    // falls short.
    auto left = ScriptedInput::axis_event(JoyAxis::RightX, -0.7f);
    auto nudge = ScriptedInput::axis_event(JoyAxis::RightX, -0.3f);
    auto right = ScriptedInput::axis_event(JoyAxis::RightX, 0.7f);
    EXPECT_TRUE(map.is_action_pressed(left, "look"));
    EXPECT_FALSE(map.is_action_pressed(nudge, "look"));
    EXPECT_TRUE(map.event_is_action(right, "look"));  // the other way is its release
    EXPECT_TRUE(map.is_action_released(right, "look"));

    // A held key's repeats change nothing.
    dev.press_key(Key::M);
    tree.step();
    // The step before has used up the real press, so "just pressed" could only come back if the
    // repeat were taken for a new one.
    dev.push(m_repeat);
    tree.step();
    EXPECT_FALSE(map.is_action_just_pressed("music"));
    EXPECT_TRUE(map.is_action_pressed("music"));
}

TEST_F(InputFixture, BuiltinInterfaceActions) {
    // Nothing is added in this test: the map must bring these actions itself.
    for (const char* a :
         {"ui_accept", "ui_cancel", "ui_left", "ui_right", "ui_up", "ui_down", "ui_focus_next",
          "ui_focus_prev", "ui_select", "ui_page_up", "ui_page_down", "ui_home", "ui_end"})
        EXPECT_TRUE(map.has_action(a)) << a;

    dev.press_button(JoyButton::A, 2);  // any pad works the interface
    EXPECT_TRUE(map.is_action_pressed("ui_accept"));
    dev.release_button(JoyButton::A, 2);
    dev.press_key(Key::Return);
    EXPECT_TRUE(map.is_action_pressed("ui_accept"));
    dev.release_key(Key::Return);
    dev.move_axis(JoyAxis::LeftX, -0.6f, 1);
    EXPECT_TRUE(map.is_action_pressed("ui_left"));
    dev.move_axis(JoyAxis::LeftX, -0.4f, 1);  // under the interface's dead zone of 0.5
    EXPECT_FALSE(map.is_action_pressed("ui_left"));

    // Tab moves focus on, Shift+Tab back; Shift let go first still releases.
    auto tab = ScriptedInput::key_event(Key::Tab, true);
    EXPECT_TRUE(map.is_action_pressed(tab, "ui_focus_next"));
    EXPECT_FALSE(map.is_action_pressed(tab, "ui_focus_prev"));
    // The same tab event is asked again below and gives the opposite answers, so the match depends
    // on the Shift state the map tracks.
    dev.press_key(Key::LShift);
    EXPECT_TRUE(map.is_action_pressed(tab, "ui_focus_prev"));
    EXPECT_FALSE(map.is_action_pressed(tab, "ui_focus_next"));
    dev.press_key(Key::Tab);
    EXPECT_TRUE(map.is_action_pressed("ui_focus_prev"));
    EXPECT_FALSE(map.is_action_pressed("ui_focus_next"));
    // Without Shift, Tab alone matches ui_focus_next. Its release must still end ui_focus_prev, or
    // that action would stay held.
    dev.release_key(Key::LShift);
    dev.release_key(Key::Tab);
    EXPECT_FALSE(map.is_action_pressed("ui_focus_prev"));
}

TEST_F(InputFixture, ScriptedHoldOverFrames) {
    map.add_action("forward");
    map.action_add_event("forward", B::key(Key::W));
    Watcher* w = watch("forward");
    // Presses, runs two frames and releases before it returns, so this test calls no step itself.
    // The release comes after the last frame, which is why the log has no R.
    dev.hold_key(Key::W, 2);
    EXPECT_FALSE(map.is_action_pressed("forward"));
    EXPECT_EQ(w->log, (std::vector<std::string>{"phys PJ-", "frame PJ-", "phys P--", "frame P--"}));
    dev.press_key(Key::W);
    dev.press_button(JoyButton::X, 1);
    dev.move_axis(JoyAxis::TriggerRight, 0.9f);
    dev.release_all();
    EXPECT_FALSE(map.is_action_pressed("forward"));
    // hold_key sent a press and a release. The three inputs after it and their three releases by
    // release_all make the other six.
    EXPECT_EQ(w->seen.size(), 2u + 6u);
}

TEST(Keys, DisplayNames) {
    EXPECT_EQ(key_name(Key::W), "W");
    EXPECT_EQ(key_name(Key::Num0), "0");
    EXPECT_EQ(key_name(Key::Space), "Space");
    EXPECT_EQ(key_name(Key::LShift), "Left Shift");
    EXPECT_EQ(key_name(Key::F9), "F9");
    EXPECT_EQ(key_name(Key::Escape), "Escape");
    // A code without a name falls back to "Key " and its number.
    EXPECT_EQ(key_name(999), "Key 999");
    // Fixes the numbers themselves, so reordering the enumeration fails here.
    EXPECT_EQ(static_cast<int>(Key::Z), 29);
    EXPECT_EQ(static_cast<int>(Key::Up), 82);
}
