// The status widgets over the real yard at 1280x720, drawn by the GL renderer on SDL's offscreen
// driver: the clock, the gear line, the bond heart and the life-stage lines in the backyard, the
// mini-map on the town map "pimbora". Each is found by its own colours where the layout puts
// it, against a frame with the HUD hidden. With GRIVVY_RENDER_SHOTS naming a folder the
// pictures are saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/window.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/ui/ui_server.h"
#include "game/components/extra/gear.h"
#include "game/core/game.h"
#include "game/core/hooks.h"
#include "game/core/services.h"
#include "game/gear/gear_db.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/hud.h"
#include "game/ui/widgets/city_map.h"
#include "game/world/backyard.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace grivvy;
using glm::vec2;

namespace {

struct Box {
    int x0, y0, x1, y1;  // window pixels, x1 and y1 exclusive
};

const uint8_t* at(const engine::Image& img, int x, int y) {
    return img.pixels().data() + (size_t(y) * img.width() + x) * engine::Image::CHANNELS;
}

/// Within `tol` of `hex` on every channel.
bool near(const uint8_t* p, const char* hex, float tol = 0.09f) {
    const engine::Color c = engine::Color::hex(hex);
    return std::abs(p[0] / 255.0f - c.r) < tol && std::abs(p[1] / 255.0f - c.g) < tol &&
           std::abs(p[2] / 255.0f - c.b) < tol;
}

/// The share of the pixels of `b` near `hex`.
float share(const engine::Image& img, Box b, const char* hex) {
    b = {std::clamp(b.x0, 0, img.width()), std::clamp(b.y0, 0, img.height()),
         std::clamp(b.x1, 0, img.width()), std::clamp(b.y1, 0, img.height())};
    long n = 0, hits = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x, ++n) hits += near(at(img, x, y), hex);
    return n ? float(hits) / float(n) : 0.0f;
}

Box around(vec2 p, int half) {
    return {int(p.x) - half, int(p.y) - half, int(p.x) + half + 1, int(p.y) + half + 1};
}

/// Stands in for the pet's life-stage component.
class FakeStages : public engine::Node, public StageProgress {
  public:
    FakeStages() : engine::Node("LifeStage") {}
    engine::Signal<> progress;
    engine::Signal<const std::string&> stage;
    int stage_count() const override { return 4; }
    std::string current_stage_name() const override { return "Puppy"; }
    std::vector<Milestone> milestones() const override {
        return {{"fetch", "Fetch a stick", false}, {"dig", "Dig a hole", true}};
    }
    engine::Signal<>& progress_signal() override { return progress; }
    engine::Signal<const std::string&>& stage_signal() override { return stage; }
};

struct StatusShots : ::testing::Test {
    ScopedEnv no_x11{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv no_sound_card{"SDL_AUDIODRIVER", "dummy"};
    TempUserDir user_dir;
    std::unique_ptr<engine::App> app;
    Backyard* world = nullptr;
    Hud* hud = nullptr;

    void open(std::vector<std::string> args) {
        engine::os::set_args(std::move(args));
        engine::os::global_random().set_seed(7);
        engine::os::set_fixed_seed(7);
        engine::AppSettings settings;
        settings.window_size = {1280, 720};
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
        hud->set_help(false);  // the first-start card would cover the left side
    }
    void TearDown() override {
        app.reset();
        engine::os::set_args({});
        engine::os::set_fixed_seed(0);
    }

    void frame() { app->run_frame(1.0 / 60.0); }
    engine::Image shoot(const std::string& name) {
        engine::Window* w = app->window();
        if (!w) return {};
        w->request_capture();
        frame();
        engine::Image img = w->last_capture();
        EXPECT_EQ(img.width(), 1280);
        EXPECT_EQ(img.height(), 720);
        if (const char* dir = std::getenv("GRIVVY_RENDER_SHOTS"); dir && !img.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            EXPECT_TRUE(engine::io::save_png(std::filesystem::path(dir) / (name + ".png"), img));
        }
        return img;
    }
    /// The HUD's picture and the yard's without it.
    std::pair<engine::Image, engine::Image> with_and_without(const std::string& name) {
        engine::Image with = shoot(name);
        hud->hide();
        engine::Image without = shoot(name + "_bare");
        hud->show();
        return {std::move(with), std::move(without)};
    }
    const engine::Control& widget(const char* name) const {
        return dynamic_cast<const engine::Control&>(*hud->root->find_child(name));
    }
    /// A widget's rectangle in window pixels (1:1 at 1280x720).
    Box box_of(const char* name) {
        engine::UiServer::of(app->tree()).update_layout();
        const engine::Rect2 r = widget(name).global_rect();
        return {int(std::floor(r.position.x)), int(std::floor(r.position.y)),
                int(std::ceil(r.end().x)), int(std::ceil(r.end().y))};
    }
};

void expect_box(Box b, int x0, int y0, int w, int h, const char* what) {
    EXPECT_EQ(b.x0, x0) << what;
    EXPECT_EQ(b.y0, y0) << what;
    EXPECT_EQ(b.x1 - b.x0, w) << what;
    EXPECT_EQ(b.y1 - b.y0, h) << what;
}

}  // namespace

TEST_F(StatusShots, ClockGearHeartAndLifeStageWhereTheLayoutPutsThem) {
    open({});
    // Every partner present: the kid met, gear owned and worn, a pet that grows up.
    Game::get()->extra()["family"] = {{"bond", 50.0}, {"met", true}};
    PetPawn* pet = world->pawn.get();
    GearDB::owned().push_back("cape_glider");
    pet->get_component_as<Gear>("gear")->equip("cape_glider", false);
    if (engine::Node* real = pet->find_child("LifeStage")) pet->remove_child(real);
    pet->make_child<FakeStages>();
    for (int i = 0; i < 3; ++i) frame();

    const Box clock = box_of("Clock"), gear = box_of("GearHud"), heart = box_of("Bond"),
              stage = box_of("LifeStage");
    expect_box(clock, 340, 6, 150, 22, "the clock: top, 300 px left of the centre");
    expect_box(gear, 530, 686, 220, 24, "the gear line: bottom centre, 34 px up");
    expect_box(heart, 14, 400, 44, 40, "the heart: left edge, 40 px below the middle");
    expect_box(stage, 16, 530, 300, 44, "the life-stage lines: bottom left, 190 px up");

    const auto [with, without] = with_and_without("status_widgets");
    ASSERT_TRUE(!with.empty() && !without.empty());
    struct Look {
        const char* what;
        Box where;
        const char* hex;
        float at_least;
    };
    const Box liquid{heart.x0 + 16, heart.y0 + 22, heart.x1 - 16, heart.y0 + 30};
    const Box air{heart.x0 + 8, heart.y0 + 8, heart.x1 - 8, heart.y0 + 16};
    for (const Look& l : {Look{"the clock's warm white", clock, "#fff4c2", 0.04f},
                          Look{"the gear line", gear, "#e6f0ff", 0.04f},
                          Look{"the heart's pink below half", liquid, "#ff4f9a", 0.5f},
                          Look{"the stage's pink title", stage, "#ffb6c1", 0.02f}}) {
        EXPECT_GT(share(with, l.where, l.hex), l.at_least) << l.what;
        EXPECT_LT(share(without, l.where, l.hex), 0.01f) << l.what << " (not the yard's)";
    }
    EXPECT_LT(share(with, air, "#ff4f9a"), 0.02f) << "no pink above the bond's level";
}

TEST_F(StatusShots, MiniMapOnTheTownMap) {
    open({"--map=pimbora"});
    frame();
    const Box map = box_of("CityMap");
    expect_box(map, 16, 280, 220, 220, "the mini-map: bottom left, its top 440 px up");
    const vec2 origin(float(map.x0), float(map.y0));
    const auto* city = dynamic_cast<const CityMap*>(&widget("CityMap"));
    ASSERT_TRUE(city && !city->inert);

    const auto [with, without] = with_and_without("status_minimap");
    ASSERT_TRUE(!with.empty() && !without.empty());
    EXPECT_GT(share(with, map, "#d9d4c7"), 0.03f) << "the town's roads";
    EXPECT_LT(share(without, map, "#d9d4c7"), 0.01f);
    EXPECT_GT(share(with, map, "#6fae55"), 0.002f) << "its parks";
    // Player 1's dot in the middle, the house beside it, north up.
    const vec2 pet = CityMap::to_map(city->centre(), city->centre());
    EXPECT_GT(share(with, around(origin + pet, 2), "#ffcf4a"), 0.8f) << "player 1's colour";
    const vec2 home = CityMap::to_map(vec2(0.0f), city->centre());
    EXPECT_GT(share(with, around(origin + home + vec2(0, -6), 1), "#e05a44"), 0.5f)
        << "the house's roof";
    // The arrow head's back, under the tip that the letter covers, 11 px above the centre.
    const Box head{map.x0 + 18, map.y0 + 12, map.x0 + 22, map.y0 + 13};
    EXPECT_GT(share(with, head, "#ff6b5a"), 0.7f) << "the compass arrow points up";

    // 300 m east: the house waits at the left edge, the pet stays in the middle.
    world->pawn->set_global_position({300.0f, 0.5f, 0.0f});
    frame();
    const engine::Image far = shoot("status_minimap_far");
    ASSERT_FALSE(far.empty());
    EXPECT_GT(share(far, around(origin + vec2(10, 110 - 6), 1), "#e05a44"), 0.5f)
        << "the house kept 10 px inside the left edge";
    EXPECT_GT(share(far, around(origin + vec2(110, 110), 2), "#ffcf4a"), 0.8f);
}
