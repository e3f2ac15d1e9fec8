/*
 * Drives the on-screen touch controls with injected touch and drag events, or with stick values
 * given directly, and reads the result where the game would: in the input map's actions, the stick
 * and the pet's camera angles. Each test calls make() first, which starts the world and finds the
 * widget that the helpers use. The `touch` and `enabled` flags are static and outlive a world, so
 * they are cleared around the tests. The last test leaves input aside and checks the button layout
 * at several screen sizes.
 */
#include <glm/geometric.hpp>

#include "engine/input/input_map.h"
#include "engine/ui/ui_server.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/prompts.h"
#include "game/ui/widgets/touch_controls.h"
#include "game/world/world_fixture.h"

using namespace grivvy;
using glm::vec2;

namespace {

/// The world with its HUD, started with or without "--touch".
struct TouchTest : WorldFixture {
    // Set by make() and null before it; the HUD's tree owns the widget.
    TouchControls* tc = nullptr;

    void make(bool touch = true) {
        // Cleared before the start, so that a true value afterwards can only come from this start.
        Prompts::touch = false;
        start_world(touch ? std::vector<std::string>{"--touch"} : std::vector<std::string>{});
        tc = dynamic_cast<TouchControls*>(hud_widget("TouchControls"));
        ASSERT_NE(tc, nullptr);
    }
    void TearDown() override {
        // The next test in the same program would otherwise begin with touch still on.
        Prompts::touch = false;
        TouchControls::enabled = false;
        WorldFixture::TearDown();
    }
    engine::InputMap& map() { return engine::InputMap::of(*tree); }
    void touch(int finger, vec2 at, bool pressed) {
        engine::InputEvent e;
        e.type = engine::InputType::Touch;
        e.finger = finger;
        e.pressed = pressed;
        e.position = at;  // the virtual screen is the window's size here
        tree->push_input(e);
    }
    // `to` is where the finger ends and `by` the step that took it there, so the two have to
    // agree: the finger came from to - by.
    void drag(int finger, vec2 to, vec2 by) {
        engine::InputEvent e;
        e.type = engine::InputType::Drag;
        e.finger = finger;
        e.position = to;
        e.relative = by;
        tree->push_input(e);
    }
    vec2 at(const char* id) {
        // Looks among the buttons active at this moment, so the same id can be found in one state
        // of the game and missing in another.
        for (const auto& s : tc->_active_buttons())
            if (s.id == id) return s.position;
        // Marks the test as failed but lets it run on, with the origin as the position.
        ADD_FAILURE() << id << " not shown";
        return {};
    }
    bool mouse_bound(const char* action) {
        for (const auto& b : map().action_get_events(action))
            if (b.kind == engine::InputBinding::Kind::MouseButton) return true;
        return false;
    }
};

}  // namespace

TEST_F(TouchTest, WithoutTouchTheControlsStayOffAndTheMouseKeepsItsButtons) {
    make(false);
    EXPECT_FALSE(TouchControls::enabled);
    EXPECT_FALSE(tc->visible());
    EXPECT_FALSE(Prompts::touch);
    EXPECT_TRUE(mouse_bound("bite"));
}

TEST_F(TouchTest, TouchTakesTheMouseButtonsOffTheVerbsButKeepsTheKeys) {
    make();
    EXPECT_TRUE(TouchControls::enabled);
    EXPECT_TRUE(Prompts::touch);
    for (const char* action : {"bite", "bark", "build_place", "build_cancel", "build_rotate"}) {
        SCOPED_TRACE(action);
        EXPECT_FALSE(mouse_bound(action));
    }
    bool key = false;
    for (const auto& b : map().action_get_events("bite"))
        key = key || b.kind == engine::InputBinding::Kind::JoyButton;
    // Only the mouse bindings are taken away; an action keeps what other devices have on it.
    EXPECT_TRUE(key) << "the pad's button stays";
    EXPECT_EQ(Prompts::button("bite", 0), "Grab");
}

TEST_F(TouchTest, TheStickHasADeadZoneWalksAtHalfAndMeansZoomiesAtTheRim) {
    make();
    // Up on the screen is negative y and means forward. A push of 0.1 lies inside the dead zone
    // and presses nothing.
    tc->push_stick({0.0f, -0.1f});
    EXPECT_FALSE(map().is_action_pressed("move_forward"));
    tc->push_stick({0.0f, -0.6f});
    // The strength is the push itself, 0.6, not stretched to make up for the dead zone.
    EXPECT_NEAR(map().get_action_raw_strength("move_forward"), 0.6f, 1e-4f);
    EXPECT_FALSE(tc->_zoomies);
    // The length counts, not one axis: (0.3, -0.95) is about 0.996 long and so at the rim. Its 0.3
    // to the side is beyond the dead zone too and presses move_right.
    tc->push_stick({0.3f, -0.95f});
    EXPECT_TRUE(tc->_zoomies);
    EXPECT_TRUE(map().is_action_pressed("zoomies"));
    EXPECT_TRUE(map().is_action_pressed("move_right"));
    // Back at the centre, every action the stick had pressed must be let go, or the pet would walk
    // on by itself.
    tc->push_stick({0.0f, 0.0f});
    for (const char* a : {"zoomies", "move_forward", "move_right", "move_left", "move_back"}) {
        SCOPED_TRACE(a);
        EXPECT_FALSE(map().is_action_pressed(a));
    }
}

TEST_F(TouchTest, AFingerDraggedFarPullsTheStickAlongOneRadiusBehind) {
    make();
    const vec2 down{200.0f, 500.0f};
    touch(0, down, true);
    // The finger is 300 px above its landing point but the stick stops at length 1. The centre is
    // pulled up to 300 - 115 = 185 px above that point.
    drag(0, down + vec2(0, -300), {0, -300});
    EXPECT_NEAR(tc->stick.y, -1.0f, 1e-4f);
    EXPECT_TRUE(tc->_zoomies);
    // The centre sits 115 px behind the finger now, not where it landed.
    drag(0, down + vec2(0, -200), {0, 100});
    // 200 px up is only 15 px above the moved centre, so the stick reads -15 / 115, about -0.13.
    // From the landing point it would still be at the rim.
    EXPECT_NEAR(tc->stick.y, -(200.0f - 185.0f) / TouchControls::STICK_RADIUS, 1e-3f);
    touch(0, down + vec2(0, -200), false);
    EXPECT_EQ(tc->stick, vec2(0.0f));
    EXPECT_FALSE(map().is_action_pressed("zoomies"));
}

TEST_F(TouchTest, AFingerTakesAButtonElseTheStickElseTheCamera) {
    make();
    PetPawn* pet = world->pawn.get();
    ASSERT_NE(pet, nullptr);
    // A button: its action is pressed as a device would press it.
    touch(1, at("bark"), true);
    EXPECT_TRUE(map().is_action_pressed("bark"));
    touch(1, at("bark"), false);
    EXPECT_FALSE(map().is_action_pressed("bark"));
    // The top-left and the right side away from the buttons turn the camera.
    for (vec2 spot : {vec2(100.0f, 80.0f), vec2(800.0f, 300.0f)}) {
        SCOPED_TRACE(spot.x);
        // Read anew for each spot, since the drag of the round before has already turned the
        // camera.
        const float yaw = pet->cam_yaw, pitch = pet->cam_pitch;
        touch(2, spot, true);
        drag(2, spot + vec2(40, 20), {40, 20});
        EXPECT_NEAR(pet->cam_yaw, yaw - 40 * TouchControls::CAM_YAW_SPEED, 1e-4f);
        // Dragging down lowers the pitch, but not past -1.2, so the expected value carries the
        // same limit.
        EXPECT_NEAR(pet->cam_pitch, std::max(pitch - 20 * TouchControls::CAM_PITCH_SPEED, -1.2f),
                    1e-4f);
        touch(2, spot, false);
        // A finger that turns the camera must not move the stick as well.
        EXPECT_EQ(tc->stick, vec2(0.0f));
    }
}

TEST_F(TouchTest, PausingLetsGoOfEverythingAndTouchesWhilePausedDoNothing) {
    make();
    touch(0, {200, 500}, true);
    drag(0, {200, 400}, {0, -100});
    touch(1, at("bark"), true);
    ASSERT_TRUE(map().is_action_pressed("bark"));
    tree->set_paused(true);
    // The controls let go in a frame, not inside set_paused(), and that frame has to reach them
    // although the tree is paused.
    tree->step();
    EXPECT_FALSE(map().is_action_pressed("bark"));
    EXPECT_FALSE(map().is_action_pressed("move_forward"));
    // The button can still be looked up while paused; it is the touch that must have no effect.
    touch(1, at("jump"), true);
    EXPECT_FALSE(map().is_action_pressed("jump"));
    tree->set_paused(false);
}

TEST_F(TouchTest, BigTextKeepsThePlayButtonsClearOfTheTopRow) {
    make();
    // At 1280 x 720 the buttons sit where the table puts them.
    const vec2 hd{1280, 720};
    for (const auto& b : tc->buttons) {
        SCOPED_TRACE(b.id);
        // Buttons of the top row are measured down from the upper edge, the others up from the
        // lower one; both count from the right.
        const vec2 want = b.top ? vec2(hd.x - b.right, b.down) : hd - vec2(b.right, b.down);
        EXPECT_EQ(tc->center_of(b, hd), want);
    }
    // On Big text's 1024 x 576 (and smaller), no button's touch area reaches the top row's.
    for (vec2 screen : {vec2(1024, 576), vec2(960, 540), vec2(800, 480)}) {
        SCOPED_TRACE(screen.y);
        for (const auto& top : tc->buttons) {
            if (!top.top) continue;
            for (const auto& b : tc->buttons) {
                if (b.top) continue;
                const float gap =
                    glm::distance(tc->center_of(top, screen), tc->center_of(b, screen));
                // Two round areas stay apart while their centres are further from each other than
                // the sum of the radii. HIT_SCALE applies to both, as the area that takes a finger
                // is sized by it and not by the drawn radius alone.
                EXPECT_GT(gap, TouchControls::HIT_SCALE * (top.r + b.r))
                    << b.id << " and " << top.id;
            }
        }
    }
}
