// A settings-like panel drawn by the GL renderer on SDL's offscreen driver: labels, buttons, a
// slider, a hold ring and icon badges, checked by their pixels. Skips where there is no
// renderer (no GL context, or a build without the render module).
#include <gtest/gtest.h>

#if __has_include("engine/render/render_server.h")
// Defined only when the render header can be found. Both branches register the same suite and test
// name, so a build without the module reports a skip instead of failing to compile.
#define GRIVVY_HAS_RENDERER 1
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/app/app.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image_codec.h"
#include "engine/render/render_server.h"
#include "engine/scene/render_world.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/range.h"
#include "engine/ui/ui_server.h"
#include "game/pause_menu/hold_ring.h"
#include "game/pause_menu/icon.h"
#include "support/scoped_env.h"
#endif

#ifdef GRIVVY_HAS_RENDERER
namespace {

using engine::Color;
using glm::vec2;

// Channels run from 0 to 1, the scale that the expected colours are compared on.
struct Rgb {
    float r, g, b;
};

// The mean colour of a small square of pixels around `at` (window pixels).
Rgb mean(const engine::Image& img, vec2 at, int half = 1) {
    // With the default half of 1 this averages a 3 by 3 block, so one antialiased or rounded pixel
    // cannot decide a check by itself.
    Rgb sum{0, 0, 0};
    int n = 0;
    for (int y = int(at.y) - half; y <= int(at.y) + half; ++y)
        for (int x = int(at.x) - half; x <= int(at.x) + half; ++x) {
            // Pixels outside the image are left out of both the sum and the count, so a point on
            // the edge is averaged over what remains.
            if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
            // Rows are stored top to bottom without gaps: in a 1280 wide image, pixel (10, 2) is
            // number 2 * 1280 + 10 = 2570, times CHANNELS bytes. The cast widens the product
            // before it is multiplied.
            const uint8_t* p =
                img.pixels().data() + (size_t(y) * img.width() + x) * engine::Image::CHANNELS;
            sum = {sum.r + p[0] / 255.0f, sum.g + p[1] / 255.0f, sum.b + p[2] / 255.0f};
            ++n;
        }
    // When the whole block is outside the image n is 0, and black is returned instead of dividing
    // by zero.
    return n ? Rgb{sum.r / n, sum.g / n, sum.b / n} : sum;
}

// Each channel must be strictly within the tolerance; 0.08 is about 20 steps of 255. A miss is
// reported with the point and both colours, and the test goes on to its other points.
void expect_pixel(const engine::Image& img, vec2 at, Color want, const char* what,
                  float tolerance = 0.08f) {
    Rgb got = mean(img, at);
    bool ok = std::abs(got.r - want.r) < tolerance && std::abs(got.g - want.g) < tolerance &&
              std::abs(got.b - want.b) < tolerance;
    EXPECT_TRUE(ok) << what << " at (" << at.x << ", " << at.y << "): " << got.r << " " << got.g
                    << " " << got.b << ", wanted " << want.to_hex();
}

}  // namespace

TEST(PanelRender, LabelsButtonsSliderRingAndIcons) {
    // SDL chooses its video driver when it starts, so the environment has to be in place before
    // the App is built. Being declared first, these guards also outlive the app.
    ScopedEnv no_x11{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
    engine::AppSettings settings;
    settings.window_size = {1280, 720};
    settings.vsync = false;
    engine::App app(settings);
    engine::RenderServer& server = app.tree().server<engine::RenderServer>();
    if (app.headless()) GTEST_SKIP() << "no GL context on the offscreen driver";
    // One frame runs before the server is asked whether it draws, since having a GL context does
    // not yet mean that a renderer has taken up the tree.
    app.run_frame(1.0 / 60.0);
    if (!server.is_drawing()) GTEST_SKIP() << "no renderer draws the tree";

    const Color BG = Color::hex("#2b2140");
    auto* panel = app.tree().root()->make_child<engine::PanelContainer>("Panel");
    engine::StyleBoxFlat box = engine::StyleBoxFlat::filled(BG, 16);
    // The margin keeps the rows 24 units inside the panel, which leaves bare background at the
    // point 10 units from its left and bottom edges that is sampled later.
    box.set_content_margin_all(24);
    panel->set_style(box);
    panel->set_position({80, 60});
    auto* rows = panel->make_child<engine::VBoxContainer>();
    rows->set_separation(14);

    auto* title = rows->make_child<engine::Label>("Paused");
    title->set_font(engine::Font::Bold);
    title->set_font_size(40);
    title->set_outline_size(4);
    auto* hint = rows->make_child<engine::Label>("Hold [F9] to start over");
    hint->set_font_size(20);
    hint->set_font_color(Color::hex("#ffd166"));

    auto* buttons = rows->make_child<engine::HBoxContainer>();
    buttons->set_separation(12);
    // Keeps the first button of the loop, "Resume", for the face check at the end.
    engine::Button* first_button = nullptr;
    for (const char* text : {"Resume", "Settings", "Quit"}) {
        auto* b = buttons->make_child<engine::Button>(text);
        if (!first_button) first_button = b;
        b->set_font_size(22);
        b->set_custom_minimum_size({150, 48});
        engine::StyleBoxFlat face = engine::StyleBoxFlat::filled(Color::hex("#4d6bfe"), 10);
        b->set_all_styles(face);
    }
    auto* slider = rows->make_child<engine::HSlider>();
    slider->set_custom_minimum_size({480, 28});
    slider->set_value(60);

    auto* badges = rows->make_child<engine::HBoxContainer>();
    badges->set_separation(10);
    auto* ring = badges->make_child<grivvy::HoldRing>();
    ring->set_custom_minimum_size({68, 68});
    // 0.6 of a turn is 216 degrees clockwise from the top. The right side, at 90 degrees, is
    // therefore filled, and the left side, at 270, is not.
    ring->set_progress(0.6f);
    std::vector<grivvy::Icon*> icons;
    // The checks below pick icons by their place in this list: 0 is "resume", 1 "music", 6
    // "flag_br", 7 "flag_en" and 8 the unknown kind. Add new kinds at the end or adjust those
    // numbers.
    for (const char* kind :
         {"resume", "music", "sound", "house", "town", "new", "flag_br", "flag_en", "nothing"})
        icons.push_back(badges->make_child<grivvy::Icon>(kind));
    // Without this the row could stretch the icons to the ring's height, and the fixed local
    // points sampled below would land elsewhere.
    for (grivvy::Icon* icon : icons) icon->set_v_size_flags(engine::size_flags::SHRINK_CENTER);
    icons[1]->set_tint(Color::hex("#7fffd4"));

    // The controls were added after the first frame, so this one lays them out and draws them.
    // Sizes and transforms are read only after it.
    app.run_frame(1.0 / 60.0);
    engine::Image shot = server.capture(app.tree().server<engine::RenderWorld>().main_viewport());
    // The sampled points are window pixels, so a capture of another size would make them all
    // meaningless; hence a hard stop here.
    ASSERT_EQ(shot.width(), 1280);
    ASSERT_EQ(shot.height(), 720);
    if (const char* dir = std::getenv("GRIVVY_RENDER_SHOTS"))
        engine::io::save_png(std::filesystem::path(dir) / "panel.png", shot);

    engine::UiServer& ui = engine::UiServer::of(app.tree());
    // Goes from the control's own coordinates to the UI's, then through the screen transform to
    // window pixels, so the points hold under any UI scaling.
    auto screen = [&](const engine::Control* c, vec2 local) {
        return ui.screen_transform().xform(c->global_transform().xform(local));
    };
    auto middle = [&](const engine::Control* c) { return screen(c, c->size() * 0.5f); };

    expect_pixel(shot, screen(panel, {10, panel->size().y - 10}), BG, "panel");
    // The hold ring: orange from the top clockwise through 0.6 of a turn, faint after that.
    vec2 rc = ring->size() * 0.5f;
    // The ring is 68 wide with its centre at 34, so a radius of 29 lies 5 units inside the edge.
    // The point (4, -29) is about 8 degrees past the top.
    float rr = 29;
    expect_pixel(shot, screen(ring, rc + vec2(rr, 0)), Color::hex("#ff9f43"), "ring, filled");
    // Just clockwise of the top: the top itself is where the arc begins.
    expect_pixel(shot, screen(ring, rc + vec2(4, -rr)), Color::hex("#ff9f43"), "ring, top");
    // A quarter of the way from the background to white: #2b2140 becomes roughly (96, 88, 112) of
    // 255.
    expect_pixel(shot, screen(ring, rc + vec2(-rr, 0)), BG.lerp(engine::colors::WHITE, 0.25f),
                 "ring, not yet filled");
    // Icon glyphs over their badges, flags without one.
    Color tint = grivvy::Icon::DEFAULT_TINT;
    expect_pixel(shot, middle(icons[0]), engine::colors::WHITE, "play sign");
    // This point is off the glyph, so it shows the badge itself, whose face is the tint darkened
    // by a quarter.
    expect_pixel(shot, screen(icons[0], {30, 52}), tint.darkened(0.25f), "badge face");
    expect_pixel(shot, screen(icons[1], {48, 30}), Color::hex("#7fffd4").darkened(0.25f),
                 "tinted badge");
    expect_pixel(shot, screen(icons[6], {6, 14}), Color::hex("#1f9d48"), "Brazilian field");
    expect_pixel(shot, screen(icons[6], {30, 36}), Color::hex("#25408f"), "Brazilian disc");
    expect_pixel(shot, middle(icons[7]), Color::hex("#d7263d"), "English cross");
    expect_pixel(shot, screen(icons[7], {30, 4}), BG, "no badge behind the flag");
    expect_pixel(shot, middle(icons[8]), tint.darkened(0.25f), "unknown kind: badge alone");
    // The buttons drew their blue faces.
    Rgb face = mean(shot, screen(first_button, {8, 8}));
    // Compares channels instead of an exact colour: #4d6bfe has blue near 1.0 and red near 0.3,
    // well over the required gap.
    EXPECT_GT(face.b, face.r + 0.3f) << "button face";
}

#else

TEST(PanelRender, LabelsButtonsSliderRingAndIcons) { GTEST_SKIP() << "built without the renderer"; }

#endif
