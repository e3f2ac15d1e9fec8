/*
 * Runs the whole App, with and without a window, and checks its loop, its drawing and the way SDL
 * events reach the scene tree. The fixture removes the display variables, so an App starts
 * headless unless the test picks SDL's offscreen driver before constructing it. Tests of the loop
 * add a FrameProbe, which ends run() from inside. Tests of input push SDL events, step a single
 * frame by hand and compare what InputLog recorded, turned into strings by describe().
 */
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/window.h"
#include "engine/core/performance.h"
#include "engine/core/scene_tree.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/os/os.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace engine;

namespace {

// Both the time handed to frames stepped by hand and the unit for the bounds on elapsed time.
constexpr double STEP = 1.0 / 60.0;

// Counts frames, calls `on_frame` with the frame number, and quits after `quit_at` frames.
struct FrameProbe : Node {
    int quit_at;
    int code;
    std::function<void(int)> on_frame;
    int frames = 0;
    int physics = 0;
    // In the initialisers the names in brackets are the parameters, not the members they shadow,
    // so the move empties the argument.
    FrameProbe(int quit_at, int code, std::function<void(int)> on_frame = {})
        : Node("Probe"), quit_at(quit_at), code(code), on_frame(std::move(on_frame)) {}
    void physics_process(double) override { ++physics; }
    void process(double) override {
        // Counted before the callback, so the first frame is number 1. The callback also runs in
        // the last frame, before the quit is requested.
        ++frames;
        if (on_frame) on_frame(frames);
        if (frames == quit_at) tree()->quit(code);
    }
};

// Records every input event the tree is given.
struct InputLog : TreeServer {
    explicit InputLog(SceneTree&) {}
    std::vector<InputEvent> events;
    // Stores copies, so the events can still be read after the frame that delivered them.
    void input_event(const InputEvent& e) override { events.push_back(e); }
};

// Prints just the fields that matter for the event's type, so a failed comparison shows readable
// lines. A field left out here, such as the position of a key event, is not checked by tests that
// compare these strings.
std::string describe(const InputEvent& e) {
    // Text too long for the buffer is cut by snprintf rather than written past its end.
    char buf[160];
    const char* state = e.pressed ? "down" : "up";
    switch (e.type) {
        case InputType::Key:
            std::snprintf(buf, sizeof buf, "key %d %s%s", e.key, state, e.echo ? " echo" : "");
            break;
        case InputType::Text:
            std::snprintf(buf, sizeof buf, "text %s", e.text.c_str());
            break;
        case InputType::MouseButton:
            std::snprintf(buf, sizeof buf, "mouse %d %s (%g,%g)", e.button, state, e.position.x,
                          e.position.y);
            break;
        case InputType::MouseMotion:
            std::snprintf(buf, sizeof buf, "motion (%g,%g) rel (%g,%g)", e.position.x, e.position.y,
                          e.relative.x, e.relative.y);
            break;
        case InputType::JoypadButton:
            std::snprintf(buf, sizeof buf, "pad%d button %d %s", e.device, e.button, state);
            break;
        case InputType::JoypadMotion:
            // Two decimals hide small rounding differences in the conversion from SDL's integer
            // axis range.
            std::snprintf(buf, sizeof buf, "pad%d axis %d %.2f", e.device, e.axis, e.axis_value);
            break;
        case InputType::Touch:
            std::snprintf(buf, sizeof buf, "touch %d %s (%g,%g)", e.finger, state, e.position.x,
                          e.position.y);
            break;
        case InputType::Drag:
            std::snprintf(buf, sizeof buf, "drag %d (%g,%g) rel (%g,%g)", e.finger, e.position.x,
                          e.position.y, e.relative.x, e.relative.y);
            break;
        default:
            std::snprintf(buf, sizeof buf, "other");
            break;
    }
    std::string s = buf;
    // Added after the switch so that it marks mouse and touch events alike.
    if (e.emulated) s += " emulated";
    return s;
}

std::vector<std::string> describe_all(const std::vector<InputEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(describe(e));
    return out;
}

// Each test starts from a clean command line and no display; the environment comes back after.
class AppTest : public ::testing::Test {
  protected:
    // The arguments are global to the process. Clearing them on both sides keeps a "--headless"
    // set by one test from reaching the next.
    void SetUp() override { os::set_args({}); }
    void TearDown() override { os::set_args({}); }
    // SDL's offscreen driver: a real GL context on Mesa's software rasteriser, no X server.
    void use_offscreen() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    // These members are built before SetUp and destroyed after TearDown. The one for
    // SDL_VIDEODRIVER also undoes the plain setenv calls that tests make, so those need no
    // clean-up of their own.
    ScopedEnv no_x11_{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland_{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv no_driver_{"SDL_VIDEODRIVER", std::nullopt};
};

}  // namespace

// ---- headless ----

TEST_F(AppTest, HeadlessLoopRunsPacedFramesAndReturnsTheExitCode) {
    AppSettings settings;
    settings.headless = true;
    App app(settings);
    EXPECT_TRUE(app.headless());
    EXPECT_EQ(app.window(), nullptr);
    EXPECT_EQ(app.tree().find_server<Window>(), nullptr);
    EXPECT_EQ(os::display_server_name(), "headless");

    // The tree owns the probe; the plain pointer stays good for the checks after run() because app
    // is still alive.
    auto* probe = app.tree().root()->add_child(std::make_unique<FrameProbe>(10, 7));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.run(), 7);
    // The bound below, 8.5 steps or about 142 ms, is a little under the 167 ms of ten full frames.
    // The steady clock is used because changes to the system time don't affect it.
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(probe->frames, 10);
    // Physics steps follow elapsed time rather than the frame count, so their number is checked as
    // a range and not exactly.
    EXPECT_GE(probe->physics, 1);
    EXPECT_LE(probe->physics, 10 * settings.max_physics_steps);
    // Headless still keeps to 60 frames a second instead of spinning.
    EXPECT_GE(took, 8.5 * STEP);
}

TEST_F(AppTest, WithoutAFrameCapTheLoopRunsFlatOutAndTimesItsSteps) {
    AppSettings settings;
    settings.headless = true;
    App app(settings);
    auto& perf = app.tree().server<Performance>();
    // This default is what paces the loop in the headless test above; setting 0 lifts the cap.
    EXPECT_DOUBLE_EQ(perf.max_fps(), 60.0);
    perf.set_max_fps(0.0);
    app.tree().root()->add_child(std::make_unique<FrameProbe>(30, 0));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.run(), 0);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Thirty paced frames would take half a second.
    EXPECT_LT(took, 15 * STEP);
    // A frame with a physics step measures both parts of it.
    app.run_frame(STEP);
    // The loop has already ended, so these times are read after one more frame stepped by hand,
    // whose length is known.
    EXPECT_GT(perf.physics_time(), 0.0);
    EXPECT_GT(perf.process_time(), 0.0);
}

// Each block has its own scope, so one App is destroyed before the variables or arguments change
// and the next is built.
TEST_F(AppTest, NoDisplayOrAFailingDriverMeansHeadless) {
    {
        App app;  // neither DISPLAY nor WAYLAND_DISPLAY nor SDL_VIDEODRIVER
        EXPECT_TRUE(app.headless());
        EXPECT_EQ(os::display_server_name(), "headless");
    }
    {
        // An unknown driver name makes SDL's video start fail, unlike the block above, where no
        // display is offered at all.
        setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
        App app;
        EXPECT_TRUE(app.headless());
        EXPECT_EQ(app.window(), nullptr);
        EXPECT_EQ(os::display_server_name(), "headless");
        // The loop still runs without a window.
        app.tree().root()->add_child(std::make_unique<FrameProbe>(2, 3));
        EXPECT_EQ(app.run(), 3);
    }
    {
        use_offscreen();
        // The offscreen driver is selected as well, so headless can here be put down to the
        // argument and not to a missing display.
        os::set_args({"--headless"});
        App app;
        EXPECT_TRUE(app.headless());
    }
}

// ---- with a window ----

TEST_F(AppTest, OffscreenWindowDrawsAndCapturesTheFrameTopDown) {
    // Must come before the App is constructed, as the variable has to be set when SDL starts its
    // video.
    use_offscreen();
    AppSettings settings;
    // Chosen to land on whole bytes: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153, the values
    // expected from the pixels below.
    settings.clear_color = Color(0.2f, 0.4f, 0.6f, 1.0f);
    App app(settings);
    // Stops the test here, because the rest uses the window pointer.
    ASSERT_FALSE(app.headless()) << "no GL context from SDL's offscreen driver";
    Window* window = app.tree().find_server<Window>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, app.window());
    EXPECT_TRUE(window->is_open());
    EXPECT_EQ(window->display_name(), "offscreen");
    EXPECT_EQ(window->size(), glm::ivec2(1280, 720));
    glm::ivec2 size = app.drawable_size();
    EXPECT_EQ(window->drawable_size(), size);
    // A lower bound, since the drawable may have more pixels than the window's nominal size. The
    // pixel checks below therefore use size instead of 1280 x 720.
    EXPECT_GE(size.x, 1280);

    // The renderer's seam: paint the lower-left quarter red (GL counts rows from the bottom).
    glm::ivec2 drawn_with(0);
    window->set_draw_callback([&](glm::ivec2 s) {
        drawn_with = s;
        // glClear respects the scissor box, so just that quarter turns red. The test is switched
        // off again because the state would otherwise persist and limit later clears too.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, s.x / 2, s.y / 2);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    });
    uint64_t asked_in = 0;
    app.tree().root()->add_child(std::make_unique<FrameProbe>(4, 0, [&](int frame) {
        if (frame == 2) {
            window->request_capture();
            // Notes the frame of the request, to check below that the picture is of that same
            // frame and not a later one. Asking in frame 2 of 4 leaves further frames to run
            // before the loop ends.
            asked_in = app.tree().process_frames();
        }
    }));
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(drawn_with, size);
    EXPECT_FALSE(window->capture_pending());

    const Image& shot = window->last_capture();
    ASSERT_EQ(shot.width(), size.x);
    ASSERT_EQ(shot.height(), size.y);
    // Four bytes per pixel, red first, as the lookup below assumes. The sizes are asserted because
    // that lookup has no bounds check.
    ASSERT_EQ(shot.pixels().size(), size_t(size.x) * size.y * 4);
    EXPECT_EQ(window->last_capture_frame(), asked_in);
    auto pixel = [&](int x, int y) {
        // Rows are stored one after another: in a 1280-wide picture pixel (5, 715) starts at byte
        // (715 x 1280 + 5) x 4 = 3660820.
        const uint8_t* p = &shot.pixels()[(size_t(y) * shot.width() + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // GL's origin is at the bottom left, so red there and the clear colour here show that the rows
    // were flipped. The bottom-right check rules out a picture mirrored sideways.
    EXPECT_EQ(pixel(5, 5), (std::vector<int>{51, 102, 153, 255})) << "top-left: clear colour";
    EXPECT_EQ(pixel(5, size.y - 5), (std::vector<int>{255, 0, 0, 255})) << "bottom-left: red";
    EXPECT_EQ(pixel(size.x - 5, size.y - 5), (std::vector<int>{51, 102, 153, 255}));
    std::set<std::vector<int>> colours;
    // Every 16th pixel each way is enough to catch a stray or blended colour, which would make the
    // set larger than two.
    for (int y = 0; y < size.y; y += 16)
        for (int x = 0; x < size.x; x += 16) colours.insert(pixel(x, y));
    EXPECT_EQ(colours.size(), 2u) << "exactly the clear colour and the red quarter";

    // It saves as a PNG that reads back the same.
    TempDir dir;
    ASSERT_TRUE(io::save_png(dir / "frame.png", shot));
    auto bytes = io::read_file(dir / "frame.png");
    ASSERT_TRUE(bytes.has_value());
    // The file's bytes are viewed as unsigned without a copy, so bytes must outlive the call. PNG
    // is lossless, which is why the comparison below can be exact.
    auto back =
        io::decode_png(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == shot);
}

TEST_F(AppTest, ClosingTheWindowQuitsWithZero) {
    use_offscreen();
    App app;
    ASSERT_FALSE(app.headless());
    // The probe's own quit, code 9 at frame 100, is a fallback that ends the loop if the event is
    // ignored. A result of 0 after 2 frames can then only come from the event.
    auto* probe = app.tree().root()->add_child(std::make_unique<FrameProbe>(100, 9, [](int frame) {
        if (frame != 2) return;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // SDL copies the event into its queue, so a local variable will do. It is pushed while
        // frame 2 is being processed, and the frame count shows that the loop ends before a third.
        SDL_PushEvent(&quit);
    }));
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(probe->frames, 2);
    EXPECT_TRUE(app.tree().quit_requested());
}

TEST_F(AppTest, SdlEventsBecomeInputEvents) {
    use_offscreen();
    App app;
    ASSERT_FALSE(app.headless());
    // Fetched before any event is pushed, so that the log is in the tree when the frames run.
    auto& log = app.tree().server<InputLog>();

    // Sets the scancode and leaves the layout-dependent key symbol at zero, so the case passes
    // only if keys are told apart by physical position. SDL's scancode for W is 26.
    auto key = [](Uint32 type, SDL_Scancode code, Uint8 repeat) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = code;
        return e;
    };
    // SDL puts SDL_TOUCH_MOUSEID in `which` when it makes a mouse event out of a touch; the
    // default of 0 stands for an ordinary mouse.
    auto button = [](Uint32 type, Uint8 b, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = b;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
        return e;
    };
    auto wheel = [](int x, int y, Uint32 direction) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.x = x;
        e.wheel.y = y;
        e.wheel.direction = direction;
        // The wheel's clicks are expected at this position, as they are reported as mouse buttons
        // and those carry one.
        e.wheel.mouseX = 30;
        e.wheel.mouseY = 40;
        return e;
    };
    auto motion = [](int x, int y, int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        return e;
    };
    // SDL gives finger positions as fractions of the window: 0.5, 0.5 in 1280 x 720 becomes
    // (640,360), and a dx of 0.1 becomes 128.
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y, float dx = 0, float dy = 0) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.dx = dx;
        e.tfinger.dy = dy;
        return e;
    };
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // Two bytes outside ASCII, expected to come out unchanged.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "\xc3\xa9");

    struct Case {
        const char* what;
        std::vector<SDL_Event> sdl;
        std::vector<std::string> expected;
    };
    // SDL numbers the middle button 2 and the right one 3, while the expected strings have them
    // the other way round; the X1 button yields nothing. A wheel step of -2 still gives one click,
    // and a flipped +1 counts as -1. Finger 77 gets number 0 and 91 gets 1; once 77 lifts, finger
    // 12 takes over the free 0, and lifting the unknown 555 is ignored. Fingers 91 and 12 stay
    // down, which a case added after this one must allow for.
    const std::vector<Case> cases = {
        {"keys by physical key, with repeats marked",
         {key(SDL_KEYDOWN, SDL_SCANCODE_W, 0), key(SDL_KEYDOWN, SDL_SCANCODE_W, 1),
          key(SDL_KEYUP, SDL_SCANCODE_W, 0)},
         {"key 26 down", "key 26 down echo", "key 26 up"}},
        {"typed text", {text}, {"text \xc3\xa9"}},
        {"buttons: 1 left, 2 right, 3 middle",
         {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 3, 4),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 5, 6),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 5, 6)},
         {"mouse 1 down (1,2)", "mouse 2 down (3,4)", "mouse 3 up (5,6)"}},
        {"a click made by a touch is marked",
         {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 7, 8, SDL_TOUCH_MOUSEID)},
         {"mouse 1 down (7,8) emulated"}},
        {"the wheel clicks buttons 4 to 7",
         {wheel(0, 1, SDL_MOUSEWHEEL_NORMAL), wheel(0, -2, SDL_MOUSEWHEEL_NORMAL),
          wheel(-1, 0, SDL_MOUSEWHEEL_NORMAL), wheel(1, 0, SDL_MOUSEWHEEL_FLIPPED)},
         {"mouse 4 down (30,40)", "mouse 4 up (30,40)", "mouse 5 down (30,40)",
          "mouse 5 up (30,40)", "mouse 6 down (30,40)", "mouse 6 up (30,40)",
          "mouse 6 down (30,40)", "mouse 6 up (30,40)"}},
        {"motion with its relative part", {motion(100, 50, 3, -4)}, {"motion (100,50) rel (3,-4)"}},
        {"fingers in window pixels, numbered from 0",
         {finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f), finger(SDL_FINGERDOWN, 91, 0.25f, 0.5f),
          finger(SDL_FINGERMOTION, 77, 0.6f, 0.5f, 0.1f, 0.0f),
          finger(SDL_FINGERUP, 77, 0.6f, 0.5f), finger(SDL_FINGERDOWN, 12, 0.0f, 0.0f),
          finger(SDL_FINGERUP, 555, 0.0f, 0.0f)},
         {"touch 0 down (640,360)", "touch 1 down (320,360)", "drag 0 (768,360) rel (128,0)",
          "touch 0 up (768,360)", "touch 0 down (0,0)"}},
    };
    for (const Case& c : cases) {
        log.events.clear();
        // Each event is copied because SDL_PushEvent takes a pointer to a non-const event. A
        // return of 1 means it was queued; 0 would mean it was filtered out.
        for (SDL_Event e : c.sdl) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        app.run_frame(STEP);
        EXPECT_EQ(describe_all(log.events), c.expected) << c.what;
    }
}

TEST_F(AppTest, MouseCanActAsAFingerAndBeCaptured) {
    use_offscreen();
    App app;
    ASSERT_FALSE(app.headless());
    Window* window = app.window();
    auto& log = app.tree().server<InputLog>();

    window->set_emulate_touch_from_mouse(true);
    SDL_Event down{}, move{}, up{};
    down.type = SDL_MOUSEBUTTONDOWN;
    // The values follow the struct's field order, ending with x 10 and y 20. The event is a union,
    // so this assignment also overwrites down.type, which is why the type is repeated as the first
    // value.
    down.button = {SDL_MOUSEBUTTONDOWN, 0, 0, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, 10, 20};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 15;
    move.motion.y = 20;
    move.motion.xrel = 5;
    up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    // All three are handled in one frame, so the expected list also fixes the order: each mouse
    // event comes directly before the touch event made from it.
    for (SDL_Event* e : {&down, &move, &up}) SDL_PushEvent(e);
    app.run_frame(STEP);
    EXPECT_EQ(
        describe_all(log.events),
        (std::vector<std::string>{"mouse 1 down (10,20)", "touch 0 down (10,20) emulated",
                                  "motion (15,20) rel (5,0)", "drag 0 (15,20) rel (5,0) emulated",
                                  "mouse 1 up (10,20)", "touch 0 up (10,20) emulated"}));

    window->set_mouse_captured(true);
    EXPECT_TRUE(window->mouse_captured());
    window->set_mouse_captured(false);
    EXPECT_FALSE(window->mouse_captured());
    EXPECT_FALSE(window->has_touch_screen());
}

TEST_F(AppTest, PadsAreNumberedAsTheyConnectAndKeepTheirNumber) {
    use_offscreen();
    App app;
    ASSERT_FALSE(app.headless());
    Window* window = app.window();
    auto& log = app.tree().server<InputLog>();

    // SDL's virtual joysticks stand in for hardware: they go through the same controller path.
    // The offscreen window never has focus, and SDL drops pad input of unfocused windows.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL checks the version field when the device is attached. The controller type and the full
    // counts of axes and buttons let it be used as a game controller.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    auto attach = [&] {
        int index = SDL_JoystickAttachVirtualEx(&desc);
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and so can't be
        // used in a function that returns one. The handles are asserted after both calls instead.
        EXPECT_GE(index, 0) << SDL_GetError();
        return SDL_JoystickOpen(index);
    };
    auto detach = [&](SDL_Joystick* joystick) {
        // The instance id stays with the device, while the index that detaching needs can shift as
        // devices come and go. The id must be read before the handle is closed and is then used to
        // find the current index.
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    };

    SDL_Joystick* first = attach();
    SDL_Joystick* second = attach();
    ASSERT_TRUE(first && second);
    // The pads get their numbers when a frame handles the connection events, so each attach or
    // detach is followed by a frame before the list is checked.
    app.run_frame(STEP);
    EXPECT_EQ(window->connected_pads(), (std::vector<int>{0, 1}));

    log.events.clear();
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 1);
    // The lowest value of SDL's axis range, expected as -1.00.
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    app.run_frame(STEP);
    auto seen = describe_all(log.events);
    // Searches the log instead of comparing it whole, so other pad events in the same frame don't
    // matter.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "pad1 button 0 down"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "pad1 axis 0 -1.00"), seen.end());

    // Unplugged while held: the button is let go, the stick centred, the number freed.
    log.events.clear();
    detach(second);
    app.run_frame(STEP);
    seen = describe_all(log.events);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "pad1 button 0 up"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "pad1 axis 0 0.00"), seen.end());
    // The first pad keeps its number when the second goes; the list holds pad numbers, not
    // positions.
    EXPECT_EQ(window->connected_pads(), std::vector<int>{0});

    // Plugged back in: number 1 again, while the first pad keeps 0.
    second = attach();
    app.run_frame(STEP);
    EXPECT_EQ(window->connected_pads(), (std::vector<int>{0, 1}));
    log.events.clear();
    // Uses a different button from before, so that a leftover press of the old one can't satisfy
    // the check.
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_B, 1);
    app.run_frame(STEP);
    seen = describe_all(log.events);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "pad1 button 1 down"), seen.end());

    // Virtual devices belong to SDL and not to the test, so both are removed here; the last frame
    // lets the window notice.
    detach(first);
    detach(second);
    app.run_frame(STEP);
    EXPECT_TRUE(window->connected_pads().empty());
}
