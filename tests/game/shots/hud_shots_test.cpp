// The HUD over the real yard, drawn by the GL renderer on SDL's offscreen driver: the bones
// line and the dares panel sit where the layout puts them, at 1280x720 and at 1920x1080 (the
// same layout scaled by the window's content scale), checked by their pixels against a frame
// with the HUD hidden. With GRIVVY_RENDER_SHOTS naming a folder the pictures are saved: the
// HUD in English and in Portuguese, the help card, and two players' panes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "engine/app/app.h"
#include "engine/app/window.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image_codec.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/sub_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_server.h"
#include "game/components/mouth_carry.h"
#include "game/components/needs.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/services.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/coop_camera.h"
#include "game/ui/dares_panel.h"
#include "game/ui/help_card.h"
#include "game/ui/hud.h"
#include "game/ui/need_icon.h"
#include "game/world/backyard.h"
#include "game/world/prop.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace grivvy;
using glm::vec2;

namespace {

struct Box {
    int x0, y0, x1, y1;  // window pixels, x1 and y1 exclusive
};

float luminance(const uint8_t* p) { return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255; }

bool gold(const uint8_t* p) {
    const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
    return r > 0.8f && g > 0.6f && g < 0.95f && b < 0.35f;
}

const uint8_t* at(const engine::Image& img, int x, int y) {
    return img.pixels().data() + (size_t(y) * img.width() + x) * engine::Image::CHANNELS;
}

Box clip(Box b, const engine::Image& img) {
    return {std::clamp(b.x0, 0, img.width()), std::clamp(b.y0, 0, img.height()),
            std::clamp(b.x1, 0, img.width()), std::clamp(b.y1, 0, img.height())};
}

/// The share of gold pixels in `b`.
float gold_share(const engine::Image& img, Box b) {
    b = clip(b, img);
    long n = 0, hits = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x, ++n) hits += gold(at(img, x, y));
    return n ? float(hits) / float(n) : 0.0f;
}

/// The mean luminance of `b`.
float mean_luminance(const engine::Image& img, Box b) {
    b = clip(b, img);
    double sum = 0.0;
    long n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x, ++n) sum += luminance(at(img, x, y));
    return n ? float(sum / double(n)) : 0.0f;
}

struct HudShots : ::testing::Test {
    ScopedEnv no_x11{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv no_sound_card{"SDL_AUDIODRIVER", "dummy"};
    TempUserDir user_dir;
    std::unique_ptr<engine::App> app;
    Backyard* world = nullptr;
    Hud* hud = nullptr;
    glm::ivec2 window{1280, 720};

    void open(glm::ivec2 size, std::vector<std::string> args = {}) {
        window = size;
        engine::os::set_args(std::move(args));
        engine::os::global_random().set_seed(7);
        engine::os::set_fixed_seed(7);
        engine::AppSettings settings;
        settings.window_size = size;
        settings.vsync = false;
        app = std::make_unique<engine::App>(settings);
        if (app->headless()) GTEST_SKIP() << "no GL window on the offscreen driver";
        start_services(app->tree());
        app->tree().change_scene_to(std::make_unique<Backyard>());
        frame();
        world = dynamic_cast<Backyard*>(app->tree().current_scene());
        ASSERT_NE(world, nullptr);
        hud = dynamic_cast<Hud*>(app->tree().first_node_in_group("hud"));
        ASSERT_NE(hud, nullptr);
        hud->set_help(false);  // the first-start card would cover the yard
        advance(0.5);
        frame();  // the interface learns the window's size in the window's own loop
    }
    void TearDown() override {
        app.reset();
        engine::os::set_args({});
    }

    void advance(double seconds) { app->tree().step(int(seconds * 60.0 + 0.5)); }
    void frame() { app->run_frame(1.0 / 60.0); }
    engine::Image shoot(const std::string& name) {
        engine::Window* w = app->window();
        if (!w) return {};
        w->request_capture();
        frame();
        engine::Image img = w->last_capture();
        EXPECT_EQ(img.width(), window.x);
        EXPECT_EQ(img.height(), window.y);
        if (const char* dir = std::getenv("GRIVVY_RENDER_SHOTS"); dir && !img.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            EXPECT_TRUE(engine::io::save_png(std::filesystem::path(dir) / (name + ".png"), img));
        }
        return img;
    }
    /// A control's rectangle in window pixels.
    Box window_box(const engine::Control& c) const {
        const engine::Rect2 r = c.global_rect();
        const auto& screen = engine::UiServer::of(app->tree()).screen_transform();
        const vec2 a = screen.xform(r.position), b = screen.xform(r.position + r.size);
        return {int(std::floor(a.x)), int(std::floor(a.y)), int(std::ceil(b.x)),
                int(std::ceil(b.y))};
    }

    /// The bones line top-left and the dares panel top-right, `scale` window pixels a layout
    /// pixel, seen in their pixels.
    void expect_layout(float scale, const std::string& name) {
        engine::UiServer::of(app->tree()).update_layout();
        const Box bones = window_box(*hud->_bones);
        const Box dares = window_box(*hud->dares);
        // Where the layout puts them (16 px in, 12 px down; the panel 360 px wide).
        EXPECT_NEAR(bones.x0, 16 * scale, 2);
        EXPECT_LT(bones.y0, 30 * scale);
        EXPECT_NEAR(dares.x1, window.x - 16 * scale, 2);
        EXPECT_NEAR(dares.y0, 12 * scale, 2);
        EXPECT_NEAR(dares.x1 - dares.x0, 360 * scale, 2);
        // And that is where their pixels are: gold text, a dark panel over the yard.
        const engine::Image with = shoot(name);
        hud->hide();
        const engine::Image without = shoot(name + "_bare");
        hud->show();
        ASSERT_TRUE(!with.empty() && !without.empty());
        EXPECT_GT(gold_share(with, bones), 0.05f) << "the bones text";
        EXPECT_LT(gold_share(without, bones), 0.01f);
        const Box title{dares.x0, dares.y0, dares.x1, dares.y0 + int(40 * scale)};
        EXPECT_GT(gold_share(with, title), 0.02f) << "the dares title";
        const Box panel{dares.x0 + int(20 * scale), dares.y1 - int(30 * scale),
                        dares.x1 - int(20 * scale), dares.y1 - int(4 * scale)};
        EXPECT_LT(mean_luminance(with, panel), mean_luminance(without, panel) - 0.1f)
            << "the panel darkens the yard behind it";
        const Box left_of{dares.x0 - int(80 * scale), dares.y0 + int(60 * scale),
                          dares.x0 - int(20 * scale), dares.y1};
        EXPECT_NEAR(mean_luminance(with, left_of), mean_luminance(without, left_of), 0.03f)
            << "the yard beside the panel";
    }
};

}  // namespace

TEST_F(HudShots, BonesAndDaresWhereTheLayoutPutsThemAt720p) {
    open({1280, 720});
    expect_layout(1.0f, "hud_en");
}

TEST_F(HudShots, SameLayoutScaledAt1080p) {
    open({1920, 1080});
    expect_layout(1.5f, "hud_1080p");
}

// Pictures for a person to look at: the HUD in Portuguese with a toast, and the help card.
TEST_F(HudShots, PortugueseAndHelpCard) {
    open({1280, 720});
    I18n::get()->set_language("pt_BR");
    Game::get()->emit_event("bark");  // a dare moves on
    Game::get()->say(trf("You built the %s!  +%d bones", {tr("Crate Fort"), 5}),
                     engine::colors::GOLD);
    frame();
    EXPECT_EQ(hud->_dare_title->text(), "DESAFIOS DO TOTÓ");
    const engine::Image pt = shoot("hud_pt_BR");
    ASSERT_FALSE(pt.empty());
    I18n::get()->set_language("en");
    hud->set_help(true);
    frame();
    const engine::Image help = shoot("hud_help");
    ASSERT_FALSE(help.empty());
    const Box card = window_box(*hud->help);
    EXPECT_GT(card.y1 - card.y0, 200) << "every row of the card";
}

// Two players: side-by-side panes over their split views, each with its tag, wag bar and need
// icon.
TEST_F(HudShots, TwoPlayersPanes) {
    open({1280, 720}, {"--players=2"});
    ASSERT_EQ(world->pawns.size(), 2u);
    // The two pets stand close: kept in split screen.
    auto* coop = dynamic_cast<CoopCamera*>(world->find_child("CoopCamera"));
    ASSERT_NE(coop, nullptr);
    coop->enabled = false;
    auto* needs = world->pawns[1]->get_component_as<Needs>("needs");
    ASSERT_NE(needs, nullptr);
    needs->set_level("slurp", 5.0f);
    // Player 2 carries a stick: its pane names its own drop button.
    PetPawn* two = world->pawns[1].get();
    auto* bite = two->get_component_as<Bite>("bite");
    Prop* stick = Prop::spawn(*world, "stick", two->mouth->global_position());
    ASSERT_TRUE(bite && stick && bite->grab(*stick));
    advance(0.2);
    EXPECT_EQ(hud->_panes[1].hint->text(), trf("%s drop   (hold: toss)", {"[X]"}));
    ASSERT_EQ(hud->_panes.size(), 2u);
    EXPECT_TRUE(hud->_panes[1].tag->is_visible_in_tree());
    EXPECT_TRUE(hud->_panes[1].need->visible());
    const engine::Image img = shoot("hud_two_panes");
    ASSERT_FALSE(img.empty());
    // The right pane covers player 2's view, right of the 4 px gap between the views.
    const Box right = window_box(*hud->_panes[1].pane);
    EXPECT_EQ(right.x0, 642);
    EXPECT_EQ(right.x1, 1280);
    const std::vector<engine::SubViewport*> views = world->split_viewports();
    ASSERT_EQ(views.size(), 2u);
    const Box view = window_box(*dynamic_cast<engine::Control*>(views[1]->parent()));
    EXPECT_EQ(right.x0, view.x0);
    EXPECT_EQ(right.y1, view.y1);
}

// The need icon's four glyphs and the plain dot, large, on a plain screen: each glyph in its
// colour at its place, and the yellow glow ring of a near station around the first.
TEST_F(HudShots, NeedIconGlyphs) {
    engine::AppSettings settings;
    settings.vsync = false;
    app = std::make_unique<engine::App>(settings);
    if (app->headless()) GTEST_SKIP() << "no GL window on the offscreen driver";
    auto* screen = app->tree().root()->make_child<engine::Control>("Screen");
    screen->set_anchors_preset(engine::LayoutPreset::FullRect);
    const char* kinds[] = {"bone", "drop", "ball", "zzz", "dot"};
    std::vector<NeedIcon*> icons;
    for (int i = 0; i < 5; ++i) {
        auto* icon = screen->make_child<NeedIcon>();
        icon->set_position({40.0f + 240.0f * float(i), 260.0f});
        icon->set_size({200.0f, 200.0f});
        icon->set_state(kinds[i], 0.25f * float(i), i == 0);
        icons.push_back(icon);
    }
    frame();
    const engine::Image img = shoot("need_icons");
    ASSERT_FALSE(img.empty());
    // The clock stands still between the two draws: the pulse is the same in both.
    const float r = 0.3f * 200.0f * NeedIcon::pulse(icons[0]->clock(), 0.0f);
    auto colour_near = [&](vec2 p, engine::Color want) {
        const uint8_t* px = at(img, int(p.x), int(p.y));
        return std::abs(px[0] / 255.0f - want.r) < 0.08f &&
               std::abs(px[1] / 255.0f - want.g) < 0.08f &&
               std::abs(px[2] / 255.0f - want.b) < 0.08f;
    };
    const vec2 c0(140.0f, 360.0f);
    EXPECT_TRUE(colour_near(c0, engine::Color::hex("#f6ecd6"))) << "the bone's bar";
    EXPECT_TRUE(colour_near(c0 + vec2(0.8f * r, 0.25f * r), engine::Color::hex("#f6ecd6")))
        << "a knob";
    EXPECT_TRUE(
        colour_near(vec2(380.0f, 360.0f + 0.25f * 0.3f * 200.0f), engine::Color::hex("#5ab4f0")))
        << "the drop";
    EXPECT_TRUE(
        colour_near(vec2(620.0f, 360.0f + 0.4f * 0.3f * 200.0f), engine::Color::hex("#c8e03a")))
        << "the ball";
    EXPECT_TRUE(colour_near(vec2(1100.0f, 360.0f), engine::Color::hex("#ff8fb8"))) << "the dot";
    // The glow ring sits outside the badge at 0.52 s.
    const uint8_t* glow = at(img, int(140.0f + 0.52f * 200.0f), 360);
    EXPECT_GT(glow[0], 150);
    EXPECT_GT(glow[1], 120);
    EXPECT_LT(glow[2], 140);
}
