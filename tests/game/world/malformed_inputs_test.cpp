#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "game/pawn/pet_pawn.h"
#include "world_fixture.h"

using namespace grivvy;
namespace ej = engine::json;
namespace fs = std::filesystem;

namespace {

const std::string SAVE = "grivvy_save.json";
// The player's progress that every case starts from, unless the case is the save itself.
const std::string PLAYER_SAVE = R"({"bones": 42, "smells": ["stick"], "version": 1})";
// Deeper than anything that recurses over a value survives, in both builds.
constexpr int VERY_DEEP = 200'000;
constexpr size_t OVER_LIMIT = (4u << 20) + 1000;

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A JSON object padded with blanks past the size limits.
std::string padded(const std::string& json) { return json + std::string(OVER_LIMIT, ' '); }

// An object of `n` keys, `value` each.
std::string many_keys(int n, const std::string& prefix, const std::string& value) {
    std::string text = "{";
    for (int i = 0; i < n; ++i)
        text += (i ? ",\"" : "\"") + prefix + std::to_string(i) + "\":" + value;
    return text + "}";
}

struct MalformedInputs : WorldFixture {
    void fifo(const std::string& rel) {
        fs::path path = user_dir / rel;
        fs::create_directories(path.parent_path());
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    }
    int count(const std::string& line) const {
        return static_cast<int>(std::count(console.begin(), console.end(), line));
    }
};

struct Case {
    const char* name;
    std::function<void(MalformedInputs&)> make;
    std::string line;  ///< the console line it prints once; empty: none asked for
    int bones = 42;    ///< loaded from the save
    /// The user file that then holds the player's save exactly as it was; empty: the save
    /// itself, loaded and still carrying its progress after the game saved.
    std::string save_kept_as;
    std::function<void(MalformedInputs&)> check;  ///< anything more the case shows
};

}  // namespace

TEST_F(MalformedInputs, TheGameStartsPlaysAndKeepsTheSaveWhateverItIsGiven) {
    const std::string deep_save =
        R"({"bones": 42, "smells": ["stick"], "extra": {"notes": )" + nested(VERY_DEEP) + "}}";
    const std::string deep_placed =
        R"({"bones": 42, "placed": [{"id": "stick_wall", "x": )" + nested(10'000) + "}]}";
    const std::string big_save = padded(PLAYER_SAVE);
    std::string many_smells = R"({"bones": 42, "smells": ["stick")";
    for (int i = 0; i < 200'000; ++i) many_smells += ",\n    \"s" + std::to_string(i) + "\"";
    many_smells += "]}";
    const std::string deep_item =
        R"({"items": [{"id": "deep_thing", "name": "Deep", "size": )" + nested(VERY_DEEP) + "}]}";

    const std::vector<Case> cases = {
        // Nesting deep enough to overflow the stack in any recursive copy.
        {"a save nested deep in its extra section",
         [&](auto& f) { f.user_file(SAVE, deep_save); },
         "[Game] the save file is damaged: set aside as grivvy_save.json.bad",
         0,
         "grivvy_save.json.bad",
         {}},
        {"a save with a 10 000-deep placed entry",
         [&](auto& f) { f.user_file(SAVE, deep_placed); },
         "[Game] the save file is damaged: set aside as grivvy_save.json.bad",
         0,
         "grivvy_save.json.bad",
         {}},
        {"a mod item nested deep", [&](auto& f) { f.user_file("mods/deep/items.json", deep_item); },
         "[Registry] could not parse mods/deep/items.json", 42, "",
         [](auto& f) { EXPECT_FALSE(f.reg().items.contains("deep_thing")); }},
        {"a mod blueprint nested deep",
         [&](auto& f) {
             f.user_file(
                 "mods/deep/blueprints.json",
                 R"({"blueprints": [{"id": "deep_bp", "needs": )" + nested(VERY_DEEP) + "}]}");
         },
         "[Registry] could not parse mods/deep/blueprints.json", 42, "",
         [](auto& f) { EXPECT_FALSE(f.reg().blueprints.contains("deep_bp")); }},
        {"a mod species nested deep",
         [&](auto& f) {
             f.user_file("mods/deep/species/deep.json",
                         R"({"id": "dog", "body": )" + nested(VERY_DEEP) + "}");
         },
         "[Registry] could not parse mods/deep/species/deep.json", 42, "",
         [](auto& f) { EXPECT_TRUE(ej::find(f.reg().get_species("dog"), "locomotion")); }},
        {"a catalog nested deep",
         [&](auto& f) {
             f.user_file("mods/deep/i18n/pt_BR/deep.json",
                         R"({"messages": {"Stick": )" + nested(VERY_DEEP) + "}}");
         },
         "", 42, "", [](auto&) { EXPECT_EQ(I18n::catalog("pt_BR")["Stick"], "Graveto"); }},
        // Anything but a regular file in a file's place: nothing waits on it.
        {"a FIFO in place of the save",
         [](auto& f) {
             engine::io::remove_file(Game::save_path());
             f.fifo(SAVE);
         },
         "[Game] cannot read grivvy_save.json: playing without saving", 0, SAVE,
         [](auto&) {
             EXPECT_EQ(fs::symlink_status(Game::save_path()).type(), fs::file_type::fifo);
         }},
        {"a FIFO in place of a pack file",
         [](auto& f) { f.fifo("mods/fifo/items.json"); },
         "[Registry] could not read mods/fifo/items.json",
         42,
         "",
         {}},
        {"a FIFO in place of a species and a catalog file",
         [](auto& f) {
             f.fifo("mods/fifo/species/odd.json");
             f.fifo("mods/fifo/i18n/pt_BR/odd.json");
         },
         "",
         42,
         "",
         {}},
        // Loading stays linear (or n log n) in the size of what it reads.
        {"200 000 smells in a save", [&](auto& f) { f.user_file(SAVE, many_smells); }, "", 42, "",
         [](auto& f) {
             EXPECT_EQ(f.game().smells.size(), 200'001u);
             EXPECT_EQ(ej::array(f.save_json(), "smells").size(), 200'001u);
         }},
        {"100 000 keys in one save section",
         [](auto& f) {
             f.user_file(SAVE, R"({"bones": 42, "smells": ["stick"], "extra": {"big": )" +
                                   many_keys(100'000, "k", "1") + "}}");
         },
         "", 42, "",
         [](auto& f) {
             const Json& big = ej::object(f.game().extra(), "big");
             ASSERT_EQ(big.size(), 100'000u);
             EXPECT_EQ(big.begin().key(), "k0");
             EXPECT_EQ(ej::object(ej::object(f.save_json(), "extra"), "big").size(), 100'000u);
         }},
        {"a save over the size limit",
         [&](auto& f) { f.user_file(SAVE, big_save); },
         "[Game] the save file is over 4194304 bytes: set aside as grivvy_save.json.bad",
         0,
         "grivvy_save.json.bad",
         {}},
        {"a pack file over the size limit",
         [](auto& f) { f.user_file("mods/big/items.json", padded(R"({"items": []})")); },
         "[Registry] mods/big/items.json is over 4194304 bytes",
         42,
         "",
         {}},
        {"a million catalog messages",
         [](auto& f) {
             f.user_file("mods/big/i18n/pt_BR/many.json",
                         "{\"messages\": " + many_keys(1'000'000, "m", "\"x\"") + "}");
         },
         "[I18n] mods/big/i18n/pt_BR/many.json is over 4194304 bytes",
         42,
         "",
         {}},
        // A save killed mid-write, again and again, leaves the write's temporary files.
        {"temporaries of saves killed mid-write",
         [](auto& f) {
             const auto long_ago = fs::file_time_type::clock::now() - std::chrono::minutes(10);
             for (int i = 0; i < 115; ++i) {
                 char name[64];
                 std::snprintf(name, sizeof name, "%s.tmp-%012x", SAVE.c_str(), 0xa0b0c0 + i);
                 fs::last_write_time(f.user_dir.write(name, "{\"b"), long_ago);
             }
             fs::last_write_time(f.user_dir.write("mine.tmp-notours", "x"), long_ago);
         },
         "", 42, "",
         [](auto& f) {
             EXPECT_EQ(engine::io::list_files(f.user_dir.path()),
                       (std::vector<std::string>{SAVE, "mine.tmp-notours"}));
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        fs::remove_all(user_dir.path());
        fs::create_directories(user_dir.path());
        user_file(SAVE, PLAYER_SAVE);
        c.make(*this);
        std::optional<std::string> kept;
        if (!c.save_kept_as.empty() && c.save_kept_as != SAVE)
            kept = engine::io::read_file(Game::save_path());

        // It starts, and the pet runs about for a while.
        start_world({"--lang=pt_BR"});
        ASSERT_TRUE(world->pawn);
        PetPawn* pet = world->pawn.get();
        const glm::vec3 from = pet->global_position();
        pet->bot_input = {0.0f, -1.0f};
        run_for(0.5);
        EXPECT_GT(glm::length(pet->global_position() - from), 0.5f);
        EXPECT_EQ(game().bones, c.bones);
        if (!c.line.empty()) {
            EXPECT_EQ(count(c.line), 1) << c.line;
        }
        game().save_game();

        // The player's save is never lost: kept aside as it was, or loaded and saved again.
        if (kept) {
            EXPECT_EQ(engine::io::read_file(user_dir / c.save_kept_as), kept);
            EXPECT_TRUE(save_json().is_object());  // and the game saves as usual
        } else if (c.save_kept_as.empty()) {
            EXPECT_EQ(ej::whole(save_json(), "bones", -1), 42);
            EXPECT_EQ(ej::texts(save_json(), "smells").at(0), "stick");
        }
        if (c.check) c.check(*this);
        tree.reset();
    }
}
