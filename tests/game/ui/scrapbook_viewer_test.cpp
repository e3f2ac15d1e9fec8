// The album viewer on the shipped yard, headless: its pages, its lines, the pictures it makes
// of each kind of photo file, the frame it opened in, and the pet's lock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/texture.h"
#include "game/systems/scrapbook.h"
#include "game/ui/widgets/scrapbook.h"
#include "hud_fixture.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

// Tests plant a save, start the yard on it and read the viewer's two slots. The helpers take a
// slot number of 0 or 1, not a photo number.
struct ViewerTest : HudFixture {
    // Null until start_album() finds it through its group. The tree owns it.
    ScrapbookViewer* viewer = nullptr;

    /// The yard on a save whose album holds `entries`.
    void start_album(const Json& entries) {
        // The save has to be on disk before start_hud(), because the album is loaded from it
        // during the start.
        user_file("grivvy_save.json",
                  ej::dump_compact(
                      Json{{"version", 1}, {"extra", {{"scrapbook", {{"entries", entries}}}}}}));
        start_hud();
        viewer = dynamic_cast<ScrapbookViewer*>(tree->first_node_in_group(ScrapbookViewer::GROUP));
        ASSERT_NE(viewer, nullptr);
        EXPECT_FALSE(viewer->visible());
    }
    // Each text is a pattern with its argument kept apart, so the pattern can be translated before
    // the argument goes in. The number appears only in the caption and tells which photo a slot
    // shows: entry(3) reads "Big day: photo 3!".
    static Json entry(int n, const std::string& file = "") {
        return Json{{"file", file},
                    {"sticker", "Best %s Ever"},
                    {"sticker_arg", "Dog"},
                    {"caption", "Big day: %s!"},
                    {"caption_arg", "photo " + std::to_string(n)},
                    {"auto", false}};
    }
    // Numbered from 1, so the last caption carries the count.
    static Json entries(int count) {
        Json list = Json::array();
        for (int i = 1; i <= count; ++i) list.push_back(entry(i));
        return list;
    }
    // A slot whose column does not exist counts as hidden.
    bool shown(int slot) const {
        return viewer->slots[size_t(slot)].column && viewer->slots[size_t(slot)].column->visible();
    }
    std::string caption(int slot) const {
        return text_of(viewer->slots[size_t(slot)].caption.get());
    }
    // Null when the slot has no picture to draw.
    std::shared_ptr<const engine::CanvasTexture> picture(int slot) const {
        return viewer->slots[size_t(slot)].picture->texture();
    }
    /// A small PNG in the per-user folder.
    void png(const std::string& rel, int w, int h) {
        // Plain red all over, so a single pixel is enough to recognise the picture later.
        const std::vector<uint8_t> bytes = engine::io::encode_png(engine::Image(w, h, {1, 0, 0}));
        user_file(rel, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(ViewerTest, FiveEntriesMakeThreePagesAndTheAlbumOpensOnTheLast) {
    start_album(entries(5));
    // Two photos to a page: 1 and 2, 3 and 4, then 5 alone. `page` counts from 0 and the footer
    // from 1, so page 2 reads "Page 3 of 3" and its second slot is empty.
    EXPECT_EQ(viewer->page_count(), 3);
    viewer->open_book();
    EXPECT_TRUE(viewer->visible());
    EXPECT_EQ(viewer->page, 2);
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(1));
    EXPECT_EQ(caption(0), "Big day: photo 5!");
    EXPECT_EQ(text_of(viewer->slots[0].sticker.get()), "Best Dog Ever");
    EXPECT_EQ(text_of(viewer->title.get()), "My Scrapbook");
    EXPECT_EQ(text_of(viewer->footer.get()), "<  Page 3 of 3  >     [RMB] close");

    // The opening frame reads no input; then left turns back, right forward, never past an end.
    tree->step();
    tap("move_left");
    EXPECT_EQ(viewer->page, 1);
    EXPECT_TRUE(shown(0) && shown(1));
    EXPECT_EQ(caption(0), "Big day: photo 3!");
    EXPECT_EQ(caption(1), "Big day: photo 4!");
    // From page 1 the first tap reaches 0 and the second has to stay there. The three taps right
    // go to 1, to 2, and stay at 2.
    tap("move_left");
    tap("move_left");
    EXPECT_EQ(viewer->page, 0);
    tap("move_right");
    tap("move_right");
    tap("move_right");
    EXPECT_EQ(viewer->page, 2);
}

TEST_F(ViewerTest, AnEmptyAlbumHasOnePageAndAsksForAPhoto) {
    start_album(Json::array());
    viewer->open_book();
    // One page rather than none, so page 0 exists even without photos.
    EXPECT_EQ(viewer->page_count(), 1);
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(1));
    EXPECT_EQ(text_of(viewer->title.get()), "My Scrapbook: take a photo with [P]!");
}

TEST_F(ViewerTest, ThirtyEntriesOpenOnPageFifteen) {
    start_album(entries(30));
    viewer->open_book();
    // 30 photos at two a page make 15 pages; the last, at index 14, holds photos 29 and 30.
    EXPECT_EQ(viewer->page_count(), 15);
    EXPECT_EQ(viewer->page, 14);
    EXPECT_TRUE(shown(0) && shown(1));
    EXPECT_EQ(caption(1), "Big day: photo 30!");
}

TEST_F(ViewerTest, EachKindOfPhotoFileGetsItsPicture) {
    png("scrapbook/ok.png", 64, 20);
    // Only the width is too large. A height of 2 shows that one side over the limit is enough.
    png("scrapbook/wide.png", ScrapbookViewer::THUMB.x * 13, 2);  // 4160 px: over the limit
    // A good picture outside the album's folder, so the entry that climbs out with ".." can fail
    // only because of its path.
    png("outside.png", 8, 8);
    user_file("scrapbook/junk.png", "not a png");
    // The two ways to show no photo differ: a placeholder when there is no file to open, and no
    // texture at all when a file is there but is not accepted.
    struct Case {
        const char* file;
        enum { Placeholder, Picture, None } want;
    };
    const std::vector<Case> cases = {
        {"", Case::Placeholder},
        {"scrapbook/gone.png", Case::Placeholder},
        {"scrapbook/ok.png", Case::Picture},
        {"scrapbook/wide.png", Case::None},
        {"scrapbook/junk.png", Case::None},
        {"scrapbook/../outside.png", Case::None},
    };
    Json list = Json::array();
    for (const Case& c : cases) list.push_back(entry(int(list.size()), c.file));
    start_album(list);
    // Three pages of two, from the last one back to the first.
    viewer->open_book();
    // Uses up the opening frame, which would swallow the first tap left.
    tree->step();
    for (int page = 2; page >= 0; --page) {
        ASSERT_EQ(viewer->page, page);
        for (int slot = 0; slot < 2; ++slot) {
            // Cases lie in album order: page 2, slot 1 is case 5, and page 0, slot 0 is case 0.
            const Case& c = cases[size_t(page * 2 + slot)];
            SCOPED_TRACE(c.file);
            const auto texture = picture(slot);
            // Casting a null texture gives null again, so the asserts below catch both a missing
            // texture and one of another kind.
            const auto* pixels = dynamic_cast<const engine::PixelTexture*>(texture.get());
            const auto stretch = viewer->slots[size_t(slot)].picture->stretch();
            switch (c.want) {
                case Case::Placeholder:
                    ASSERT_NE(pixels, nullptr);
                    // The placeholder keeps its own size and leaves it to the Scale stretch to
                    // fill the frame.
                    EXPECT_EQ(pixels->size(), ScrapbookViewer::PLACEHOLDER);
                    EXPECT_EQ(pixels->image().get_pixel(0, 0).to_hex(), "#cfc2a8");
                    EXPECT_EQ(stretch, engine::TextureRect::Stretch::Scale);
                    break;
                case Case::Picture:
                    ASSERT_NE(pixels, nullptr);
                    EXPECT_EQ(pixels->size(), ScrapbookViewer::THUMB);
                    // This point lies outside the 64 by 20 source, so red here shows that the
                    // photo was scaled to the thumbnail and not just copied into a corner.
                    EXPECT_EQ(pixels->image().get_pixel(100, 100).to_hex(), "#ff0000");
                    EXPECT_EQ(stretch, engine::TextureRect::Stretch::KeepAspectCentered);
                    break;
                case Case::None:
                    EXPECT_EQ(texture, nullptr);
                    break;
            }
        }
        // After page 0 this tap changes nothing, as the album is at its first page.
        tap("move_left");
    }
    viewer->close_book();
    EXPECT_EQ(picture(0), nullptr);  // pictures are released on closing
    EXPECT_EQ(picture(1), nullptr);
}

TEST_F(ViewerTest, WithoutTheSystemTheRawKeysShowTranslated) {
    start_album(entries(1));
    // The node goes at the next step. Without it the patterns are still translated, but nobody
    // puts the arguments in, so %s stays in the text.
    world->find_child("Scrapbook")->queue_free();
    tree->step();
    i18n().set_language("pt_BR");
    viewer->open_book();
    EXPECT_EQ(text_of(viewer->slots[0].sticker.get()), "Melhor %s do Mundo");
    EXPECT_EQ(caption(0), "Grande dia: %s!");
    // Also puts the language back for the tests that follow.
    i18n().set_language("en");
    EXPECT_EQ(caption(0), "Big day: %s!");  // shown again in the new language
}

TEST_F(ViewerTest, TheAlbumHoldsPlayerOnesPetByItsOwnNameUntilItCloses) {
    start_album(entries(2));
    PetPawn* p = pet();
    viewer->open_book();
    EXPECT_TRUE(p->control_locked.held_by(ScrapbookViewer::LOCK));
    // A second hold under another name. Closing the album may release only its own, so the lock as
    // a whole has to stay on until this one is released too.
    p->control_locked.hold("play_dead");
    viewer->close_book();
    EXPECT_FALSE(p->control_locked.held_by(ScrapbookViewer::LOCK));
    EXPECT_TRUE(p->control_locked);  // the other hold stays
    p->control_locked.release("play_dead");

    // A viewer that goes away while open lets go too.
    viewer->open_book();
    // close_book() is never called here, so the viewer has to give up its hold as it is removed.
    // The pointer is dead after the step.
    viewer->queue_free();
    tree->step();
    EXPECT_FALSE(p->control_locked);
}

}  // namespace
