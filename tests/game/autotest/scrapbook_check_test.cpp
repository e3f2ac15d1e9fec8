// The scrapbook check plug-in run by the harness as `--only=scrapbook.cpp`, headless as CI runs
// it: on a full album, which it must neither fill nor trim, and with a photo this run saved
// before it, which it deletes.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "game/autotest/autotest.h"
#include "game/systems/scrapbook.h"
#include "game/world/world_fixture.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

struct ScrapbookCheckRun : WorldFixture {
    Autotest* harness = nullptr;

    void start_checks() {
        start_world({"--autotest", "--only=scrapbook.cpp"});
        harness = dynamic_cast<Autotest*>(world->child(-1));
        ASSERT_NE(harness, nullptr);
    }
    void finish() {
        for (int i = 0; i < 60 * 40 && !tree->quit_requested(); ++i) tree->step();
        ASSERT_TRUE(tree->quit_requested());
    }
    std::vector<std::string> lines(const char* word) const {
        std::vector<std::string> out;
        for (const std::string& line : harness->results)
            if (line.starts_with(word)) out.push_back(line);
        return out;
    }
    static Json entry(bool automatic, const std::string& file) {
        return Json{{"file", file},
                    {"sticker", "Playing"},
                    {"caption", "Silly moment."},
                    {"auto", automatic},
                    {"time", "2024-05-01T09:00:00"}};
    }
};

TEST_F(ScrapbookCheckRun, AllNinePassOnAFullAlbumWhichComesBackWithoutThisRunsPhotos) {
    // A full album: 30 automatic entries (no file) and 120 manual ones with their files.
    Json album{{"entries", Json::array()}, {"mine", "kept"}};
    for (int i = 0; i < Scrapbook::MAX_AUTO; ++i) album["entries"].push_back(entry(true, ""));
    for (int i = 0; i < Scrapbook::MAX_MANUAL; ++i) {
        const std::string file = "scrapbook/old" + std::to_string(i) + ".png";
        user_file(file, "png");
        album["entries"].push_back(entry(false, file));
    }
    user_file("grivvy_save.json",
              ej::dump_compact(Json{{"version", 1}, {"extra", {{"scrapbook", album}}}}));
    start_checks();

    // A photo this run took before the check, with its file; its entry is in the album too.
    auto* book = dynamic_cast<Scrapbook*>(tree->first_node_in_group(Scrapbook::GROUP));
    ASSERT_NE(book, nullptr);
    user_file("scrapbook/this_run.png", "png");
    book->session_files.push_back("scrapbook/this_run.png");
    game().extra()["scrapbook"]["entries"].push_back(entry(true, "scrapbook/this_run.png"));
    finish();

    EXPECT_EQ(tree->exit_code(), 0);
    EXPECT_TRUE(lines("FAIL").empty()) << lines("FAIL").front();
    const std::vector<std::string> passed = lines("PASS  ");
    EXPECT_EQ(passed.size(), 9u);
    for (const char* line : {
             "PASS  scrapbook: manual photo adds entry sticker=Best %s Ever",
             "PASS  scrapbook: headless photo recorded without image "
             "no image (headless/empty viewport)",
             "PASS  scrapbook: sticker key is known + no species word Best Dog Ever",
             "PASS  scrapbook: caption translated with its data name "
             "A gente construiu: Forte de Caixote!",
             "PASS  scrapbook: curated event auto-captures entries=2",
             "PASS  scrapbook: viewer opens pages=1",
             "PASS  scrapbook: viewer closes, pawn unlocked ",
         })
        EXPECT_NE(std::find(passed.begin(), passed.end(), line), passed.end()) << line;
    EXPECT_TRUE(console_has("AUTOTEST PASS (0 failures)"));

    // The album as it was, less this run's photo; every file of the player's is still there.
    EXPECT_EQ(game().extra()["scrapbook"], album);
    EXPECT_FALSE(engine::io::exists(engine::io::user_path("scrapbook/this_run.png")));
    for (int i = 0; i < Scrapbook::MAX_MANUAL; ++i)
        EXPECT_TRUE(
            engine::io::exists(engine::io::user_path("scrapbook/old" + std::to_string(i) + ".png")))
            << i;
    EXPECT_TRUE(book->session_files.empty());
    // The throttle starts again: no automatic photo right after (the album has room again
    // only because the kept copy lost this run's automatic photo).
    game().emit_event("built:crate_fort");
    tree->step(60);
    EXPECT_EQ(game().extra()["scrapbook"], album);
}

}  // namespace
