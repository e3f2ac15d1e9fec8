// The yard's look held against reference pictures made by this renderer: three fixed views,
// shrunk to a small size (so that dithering and single-pixel edges do not count) and compared
// pixel by pixel within a tolerance. A change to the renderer that moves light, shadow, ambient
// occlusion, fog or what is drawn shows here. GRIVVY_UPDATE_REFERENCES=1 writes the pictures
// anew (after a change of look made on purpose: look at them before committing); a missing
// reference fails.
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/io/paths.h"
#include "game/systems/day_night.h"
#include "shots_fixture.h"

using namespace shots;

namespace {

constexpr int SMALL_W = 160, SMALL_H = 90;  // 8 x 8 pixels of the frame each
/// Mean difference of a channel (0..255) the whole picture may show.
constexpr double MEAN_TOLERANCE = 3.0;
/// A pixel is off when a channel differs by more than this; few may be.
constexpr int PIXEL_TOLERANCE = 40;
constexpr double OFF_SHARE_TOLERANCE = 0.01;

std::filesystem::path reference_path(const std::string& name) {
    // Run by hand from the build folder, the game folder is the build's, whose data links back
    // to the sources: the references sit beside that data.
    std::error_code ec;
    std::filesystem::path data = std::filesystem::canonical(engine::io::game_dir() / "data", ec);
    std::filesystem::path root = ec ? engine::io::game_dir() : data.parent_path();
    return root / "tests/game/shots/reference" / (name + ".png");
}

// The mean of every 8 x 8 block.
engine::Image shrink(const engine::Image& img) {
    engine::Image out(SMALL_W, SMALL_H);
    const int bx = img.width() / SMALL_W, by = img.height() / SMALL_H;
    for (int y = 0; y < SMALL_H; ++y)
        for (int x = 0; x < SMALL_W; ++x)
            for (int c = 0; c < engine::Image::CHANNELS; ++c) {
                int sum = 0;
                for (int j = 0; j < by; ++j)
                    for (int i = 0; i < bx; ++i)
                        sum +=
                            img.pixels()[(size_t(y * by + j) * img.width() + size_t(x * bx + i)) *
                                             engine::Image::CHANNELS +
                                         size_t(c)];
                out.pixels()[(size_t(y) * SMALL_W + size_t(x)) * engine::Image::CHANNELS +
                             size_t(c)] = uint8_t(sum / (bx * by));
            }
    return out;
}

std::optional<engine::Image> load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return engine::io::decode_png(bytes);
}

// Compares a frame with its reference (or writes the reference when asked to).
void expect_like_reference(const engine::Image& frame, const std::string& name) {
    ASSERT_EQ(frame.width(), WIDTH);
    const engine::Image small = shrink(frame);
    const std::filesystem::path file = reference_path(name);
    if (const char* update = std::getenv("GRIVVY_UPDATE_REFERENCES"); update && *update == '1') {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        ASSERT_TRUE(engine::io::save_png(file, small)) << "cannot write " << file;
        return;
    }
    std::optional<engine::Image> ref = load(file);
    ASSERT_TRUE(ref) << "no reference picture " << file;
    ASSERT_EQ(ref->width(), SMALL_W);
    ASSERT_EQ(ref->height(), SMALL_H);
    long total = 0, off = 0;
    for (size_t i = 0; i < size_t(SMALL_W) * SMALL_H; ++i) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const size_t k = i * engine::Image::CHANNELS + c;
            const int d = std::abs(int(small.pixels()[k]) - int(ref->pixels()[k]));
            total += d;
            worst = std::max(worst, d);
        }
        if (worst > PIXEL_TOLERANCE) ++off;
    }
    const double n = double(SMALL_W) * SMALL_H;
    EXPECT_LE(double(total) / (n * 3.0), MEAN_TOLERANCE) << name << ": mean channel difference";
    EXPECT_LE(double(off) / n, OFF_SHARE_TOLERANCE) << name << ": share of pixels off";
    if (const char* dir = std::getenv("GRIVVY_RENDER_SHOTS")) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        engine::io::save_png(std::filesystem::path(dir) / (name + "_small.png"), small);
    }
}

}  // namespace

// The start view, the yard from above the gate, and the lawn at pet height toward the fence,
// by a day whose clock stands still.
TEST_F(YardShots, LooksAsTheReferencePictures) {
    if (auto* day_night = dynamic_cast<DayNight*>(app->tree().first_node_in_group("day_night")))
        day_night->paused = true;
    advance(0.5);
    expect_like_reference(shoot("reference_start"), "start_view");

    auto* cam = world->make_child<engine::Camera3D>("ReferenceCam");
    cam->set_fov(55.0f);
    cam->set_position({0.0f, 13.0f, 15.0f});
    cam->look_at({0.0f, 0.0f, -2.0f});
    cam->make_current();
    advance(0.1);
    expect_like_reference(shoot("reference_overview"), "overview");

    cam->set_position({2.0f, 0.6f, 6.0f});
    cam->look_at({-4.0f, 0.4f, -14.0f});
    advance(0.1);
    expect_like_reference(shoot("reference_lawn"), "lawn");
}
