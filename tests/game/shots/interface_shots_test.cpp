// Pictures of the touch controls over the yard (at 720p and with Big text) and of the report
// box, with the screenshot it takes when it opens from under another window.
#include <stb/stb_image.h>

#include "engine/io/json.h"
#include "engine/ui/panel.h"
#include "engine/ui/ui_server.h"
#include "game/ui/hud.h"
#include "game/ui/prompts.h"
#include "game/ui/widgets/pause_menu.h"
#include "game/ui/widgets/report_box.h"
#include "game/ui/widgets/touch_controls.h"
#include "shots_fixture.h"

namespace shots {

namespace {

/// The yard in a window, started with `--touch`.
struct InterfaceShots : YardShots {
    void SetUp() override {
        engine::os::set_args({"--touch"});
        engine::os::global_random().set_seed(7);
        engine::AppSettings settings;
        settings.window_size = {WIDTH, HEIGHT};
        settings.vsync = false;
        app = std::make_unique<engine::App>(settings);
        if (app->headless()) GTEST_SKIP() << "no GL window on the offscreen driver";
        start_services(app->tree());
        app->tree().change_scene_to(std::make_unique<Backyard>());
        frame();
        world = dynamic_cast<Backyard*>(app->tree().current_scene());
        ASSERT_NE(world, nullptr);
        pet = world->pawn.get();
        // The widgets are in the HUD's root; its help card, shown at a first start, is put away.
        auto* hud = dynamic_cast<Hud*>(app->tree().first_node_in_group("hud"));
        ASSERT_NE(hud, nullptr);
        hud->set_help(false);
        layer = hud->root.get();
        ASSERT_NE(layer, nullptr);
    }
    void TearDown() override {
        app.reset();
        engine::os::set_args({});
        Prompts::touch = false;
        TouchControls::enabled = false;
    }
    const uint8_t* pixel(const engine::Image& img, vec2 at) {
        return img.pixels().data() +
               (size_t(int(at.y)) * img.width() + size_t(int(at.x))) * engine::Image::CHANNELS;
    }
    /// The share of pixels of `img` around `at` close to `color`.
    static float near_color(const engine::Image& img, Rect r, engine::Color color) {
        r = clip(r);
        long n = 0, hits = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x, ++n) {
                const engine::Color c = img.get_pixel(x, y);
                hits +=
                    std::abs(c.r - color.r) + std::abs(c.g - color.g) + std::abs(c.b - color.b) <
                            0.25f
                        ? 1
                        : 0;
            }
        return n ? float(hits) / float(n) : 0.0f;
    }
    /// The mean of r, g and b over every pixel (0..1).
    static float mean_brightness(const engine::Image& img) {
        double sum = 0.0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const engine::Color c = img.get_pixel(x, y);
                sum += (c.r + c.g + c.b) / 3.0;
            }
        return img.empty() ? 0.0f : float(sum / (double(img.width()) * img.height()));
    }
    engine::Node* layer = nullptr;
};

}  // namespace

TEST_F(InterfaceShots, TouchButtonsOverTheYardAtHdAndWithBigText) {
    auto* tc = dynamic_cast<TouchControls*>(layer->find_child("TouchControls"));
    ASSERT_NE(tc, nullptr);
    ASSERT_TRUE(TouchControls::enabled);
    advance(0.5);
    engine::Image hd = shoot("touch_controls_720p");
    ASSERT_FALSE(hd.empty());
    expect_not_blank(hd);
    // The Grab button in its green, at the table's place.
    EXPECT_GT(near_color(hd, around({WIDTH - 150.0f, HEIGHT - 160.0f}, 25),
                         engine::Color::hex("#3cb371")),
              0.3f);

    // Big text: the interface at 1.25 times, the Wag button still below Photo and Pause.
    engine::UiServer::of(app->tree()).set_content_scale_factor(1.25f);
    frame();
    engine::Image big = shoot("touch_controls_big_text");
    ASSERT_FALSE(big.empty());
    const vec2 virt = engine::UiServer::of(app->tree()).virtual_size();
    EXPECT_EQ(virt, vec2(1024, 576));
    for (const auto& b : tc->_active_buttons()) {
        if (b.id != "wag") continue;
        const vec2 on_screen = b.position * 1.25f;
        EXPECT_GT(on_screen.y - b.r * 1.25f, (58.0f + 34.0f) * 1.25f) << "below the top row";
    }
}

TEST_F(InterfaceShots, TheReportBoxPicturesTheGameNotTheWindowAboveIt) {
    auto* box = dynamic_cast<ReportBox*>(layer->find_child("ReportBox"));
    ASSERT_NE(box, nullptr);
    auto* menu = dynamic_cast<PauseMenu*>(layer->find_child("PauseMenu"));
    ASSERT_NE(menu, nullptr);
    advance(0.3);
    const engine::Image yard = shoot("report_box_before");
    ASSERT_FALSE(yard.empty());
    // The pause menu over the game dims it; its report row closes it, then opens the box, in
    // one go.
    menu->open();
    const engine::Image paused = shoot("report_box_pause_menu");
    ASSERT_LT(mean_brightness(paused), 0.8f * mean_brightness(yard));
    menu->open_report();
    ASSERT_FALSE(menu->is_open());
    for (int i = 0; i < 5 && box->modulate().a < 1.0f; ++i) frame();
    ASSERT_EQ(box->modulate().a, 1.0f) << "the picture came back";
    engine::Image shown = shoot("report_box");
    ASSERT_FALSE(shown.empty());
    // The box shows: its violet panel in the middle of the screen.
    EXPECT_GT(near_color(shown, around({WIDTH / 2.0f, HEIGHT / 2.0f - 150.0f}, 20),
                         engine::Color::hex("#2b2140")),
              0.3f);

    // The picture it took shows the yard: neither the menu's dimming nor a panel.
    box->server_url = "http://127.0.0.1:1";
    box->set_text("a picture of the yard");
    ASSERT_TRUE(box->send_now());
    auto jpeg = engine::io::base64_decode(engine::json::text(box->last_sent(), "screenshot"));
    ASSERT_TRUE(jpeg);
    int w = 0, h = 0, n = 0;
    uint8_t* rgb = stbi_load_from_memory(jpeg->data(), int(jpeg->size()), &w, &h, &n, 4);
    ASSERT_NE(rgb, nullptr);
    engine::Image shot(w, h);
    std::copy(rgb, rgb + size_t(w) * h * 4, shot.pixels().begin());
    stbi_image_free(rgb);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    EXPECT_GT(mean_brightness(shot), 0.8f * mean_brightness(yard));
    EXPECT_LT(near_color(shot, {w / 2 - 20, h / 2 - 95, w / 2 + 20, h / 2 - 55},
                         engine::Color::hex("#2b2140")),
              0.3f);
    if (const char* dir = std::getenv("GRIVVY_RENDER_SHOTS"))
        engine::io::save_png(std::filesystem::path(dir) / "report_box_screenshot.png", shot);
}

}  // namespace shots
