// Photos of the real yard drawn by the GL renderer on SDL's offscreen driver: two players'
// photos in one millisecond become two PNG files, and the album shows them in its frames. With
// GRIVVY_RENDER_SHOTS naming a folder the album is saved as scrapbook_viewer.png.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/containers.h"
#include "engine/ui/panel.h"
#include "game/systems/scrapbook.h"
#include "game/systems/scrapbook_album.h"
#include "game/ui/widgets/scrapbook.h"
#include "shots_fixture.h"

using namespace shots;
namespace ej = engine::json;

namespace {

engine::Task<> photo_of(Scrapbook& book, PetPawn* pet, std::optional<Json>& into) {
    into = co_await book.take_photo(pet);
}

/// The picture in a photo entry's file.
std::optional<engine::Image> read_photo(const Json& entry) {
    const auto path = scrapbook_album::photo_path(ej::text(entry, "file"));
    if (!path) return std::nullopt;
    const std::optional<std::string> bytes = engine::io::read_file(*path);
    if (!bytes) return std::nullopt;
    return engine::io::decode_png(
        std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

/// The mean brightness (0..1) of the pixels of `r`.
float brightness(const engine::Image& img, Rect r) {
    double sum = 0.0;
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n)
            sum += hsv(img.pixels().data() + (size_t(y) * img.width() + x) * 4).v;
    return n ? float(sum / double(n)) : 0.0f;
}

bool paper(Hsv c) { return c.h >= 30 && c.h <= 50 && c.s >= 0.1f && c.s <= 0.3f && c.v >= 0.85f; }

TEST_F(YardShots, TwoPlayersPhotosInOneMillisecondGetTwoFilesAndTheAlbumShowsThem) {
    auto* book = dynamic_cast<Scrapbook*>(app->tree().first_node_in_group(Scrapbook::GROUP));
    ASSERT_NE(book, nullptr);
    world->add_player(1);
    ASSERT_EQ(world->pawns.size(), 2u);
    face_camera({-3.0f, 0.2f, 6.0f}, {0.0f, 0.2f, 0.0f});
    advance(0.5);
    frame();

    // Both photos are asked for in one frame, with the clock standing still.
    engine::os::set_clock_override([] { return uint64_t{7'000'000}; });
    std::optional<Json> first, second;
    world->run(photo_of(*book, world->pawns[0].get(), first));
    world->run(photo_of(*book, world->pawns[1].get(), second));
    frame();
    engine::os::set_clock_override({});
    ASSERT_TRUE(first && second);
    const std::string a = ej::text(*first, "file"), b = ej::text(*second, "file");
    // The names carry the wall-clock second too: reading back the first view can take long
    // enough for the second photo to fall into the next second, under a name of its own.
    EXPECT_TRUE(a.ends_with("_7000.png")) << a;
    const bool same_second = b.substr(0, b.rfind('_')) == a.substr(0, a.rfind('_'));
    EXPECT_TRUE(b.ends_with(same_second ? "_7000-2.png" : "_7000.png")) << b;
    EXPECT_NE(a, b);
    EXPECT_EQ(book->session_files, (std::vector<std::string>{a, b}));
    for (const Json* e : {&*first, &*second}) {
        EXPECT_FALSE(e->contains("note"));
        const std::optional<engine::Image> img = read_photo(*e);
        ASSERT_TRUE(img.has_value()) << ej::text(*e, "file");
        EXPECT_EQ(img->width(), WIDTH);
        EXPECT_EQ(img->height(), HEIGHT);
        expect_not_blank(*img);
    }

    // The album over the yard, on the page of the two photos, once the flash has faded.
    advance(0.5);
    if (auto* hud = dynamic_cast<engine::CanvasLayer*>(app->tree().first_node_in_group("hud")))
        hud->show();
    auto* viewer =
        dynamic_cast<ScrapbookViewer*>(app->tree().first_node_in_group(ScrapbookViewer::GROUP));
    ASSERT_NE(viewer, nullptr);
    const engine::Image before = shoot("scrapbook_yard");
    viewer->open_book();
    frame();
    const engine::Image shot = shoot("scrapbook_viewer");
    ASSERT_FALSE(shot.empty());
    // The yard below the window is dimmed.
    const Rect below{300, 600, 900, 700};
    EXPECT_LT(brightness(shot, below), 0.6f * brightness(before, below));
    EXPECT_TRUE(viewer->slots[0].column->visible() && viewer->slots[1].column->visible());
    // Paper around the frames; in each frame the photo, a drawn yard rather than paper.
    EXPECT_GT(share(shot, {WIDTH / 2 - 8, 200, WIDTH / 2 + 8, 520}, paper), 0.9f);
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        const engine::Rect2 r = viewer->slots[size_t(slot)].picture->global_rect();
        const Rect inner{int(r.position.x) + 20, int(r.position.y) + 20,
                         int(r.position.x + r.size.x) - 20, int(r.position.y + r.size.y) - 20};
        EXPECT_LT(share(shot, inner, paper), 0.2f);
        EXPECT_GT(share(shot, inner, sky_blue) + share(shot, inner, coat_brown), 0.05f);
    }
    viewer->close_book();
}

}  // namespace
