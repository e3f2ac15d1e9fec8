// Gear records from the packs' gear files, and the save section "gear": merged by id over the
// packs in name order, read only from data/packs, and repaired on every access.
#include <filesystem>

#include "game/core/core_fixture.h"
#include "game/gear/gear_db.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

struct GearData : CoreFixture {
    /// A gear file of the pack data/packs/<pack>.
    void gear_file(const std::string& pack, const std::string& text) {
        base("packs/" + pack + "/gear.json", text);
    }
    /// Starts the services on a save whose "extra" is `extra`.
    void start_with_extra(const std::string& extra) {
        tree.reset();
        user_file("grivvy_save.json", R"({"version": 1, "extra": )" + extra + "}");
        start();
    }
    void forget_save_file() { std::filesystem::remove(Game::save_path()); }
    bool save_file_exists() { return std::filesystem::exists(Game::save_path()); }
    Json saved_gear() { return save_json()["extra"]["gear"]; }
};

}  // namespace

TEST_F(GearData, LaterPacksReplaceRecordsWholeAndOnlyPackFoldersAreRead) {
    gear_file("a", R"({"gear": [{"id": "cape", "name": "A Cape", "color": "#ff0000"},
                                {"name": "no id"}, 5, {"id": 3}, {"id": ""}],
                       "chests": [{"gear": "cape", "pos": [1, 0, 2]}, 7]})");
    gear_file("b", R"({"gear": [{"id": "cape", "hint": "from b"}, {"id": "hat"}],
                       "chests": [{"gear": "hat"}]})");
    gear_file("c", "{ not json");
    gear_file("d", R"({"gear": {"id": "not_a_list"}, "chests": "nor this"})");
    base("gear.json", R"({"gear": [{"id": "base_only"}], "chests": [{"gear": "base_only"}]})");
    user_file("mods/m/gear.json", R"({"gear": [{"id": "mod_only"}]})");
    start();

    const RecordMap defs = GearDB::defs();
    EXPECT_EQ(defs.ids(), (std::vector<std::string>{"cape", "hat"}));
    // Pack b's cape replaced pack a's whole: its name and colour went with it.
    const Json cape = GearDB::def_of("cape");
    EXPECT_EQ(ej::text(cape, "hint"), "from b");
    EXPECT_FALSE(cape.contains("name"));
    EXPECT_EQ(GearRecord::from(cape).shown_name(), "cape");
    EXPECT_TRUE(GearDB::def_of("base_only").empty());
    // Chests are joined in pack order and not filtered here.
    const Json chests = GearDB::chests();
    ASSERT_EQ(chests.size(), 3u);
    EXPECT_EQ(ej::text(chests[0], "gear"), "cape");
    EXPECT_EQ(chests[1], 7);
    EXPECT_EQ(ej::text(chests[2], "gear"), "hat");
    EXPECT_TRUE(console_has("[Registry] could not parse data/packs/c/gear.json"));
}

TEST_F(GearData, NoPacksFolderMeansNoGear) {
    start();
    EXPECT_TRUE(GearDB::defs().empty());
    EXPECT_TRUE(GearDB::chests().empty());
    EXPECT_TRUE(GearDB::def_of("cape_glider").empty());
}

TEST_F(GearData, RecordValuesAreReadWithDefaultsAndKeptSane) {
    const GearRecord plain = GearRecord::from(Json::parse(R"({"id": "x"})"));
    EXPECT_EQ(plain.name, "x");
    EXPECT_FLOAT_EQ(plain.jump_mult, 1.25f);
    EXPECT_FLOAT_EQ(plain.glide_fall_speed, -2.0f);
    EXPECT_EQ(plain.max_live, 8);
    EXPECT_EQ(plain.item, "ball");
    EXPECT_EQ(plain.color, engine::colors::WHITE);

    const GearRecord odd = GearRecord::from(Json::parse(
        R"({"id": "x", "jump_mult": "high", "max_live": -4, "bounce_keep": 3,
            "glide_fall_speed": 5, "cooldown": -1, "color": "#00ff00"})"));
    EXPECT_FLOAT_EQ(odd.jump_mult, 1.25f);        // wrong type: the default
    EXPECT_EQ(odd.max_live, 1);                   // at least one ball
    EXPECT_FLOAT_EQ(odd.bounce_keep, 1.0f);       // never more back than came in
    EXPECT_FLOAT_EQ(odd.glide_fall_speed, 0.0f);  // a glide never lifts
    EXPECT_FLOAT_EQ(odd.cooldown, 0.0f);
    EXPECT_EQ(odd.color, engine::Color::hex("#00ff00"));
}

TEST_F(GearData, BrokenSaveSectionsAreRepairedOnFirstAccess) {
    struct Case {
        const char* extra;
        const char* repaired;
    };
    const Case cases[] = {
        {R"({})", R"({"equipped": {}, "owned": []})"},
        {R"({"gear": 5})", R"({"equipped": {}, "owned": []})"},
        {R"({"gear": {"owned": {"a": 1}, "equipped": "x", "note": 1}})",
         R"({"equipped": {}, "note": 1, "owned": []})"},
        {R"({"gear": {"owned": ["a", 3, "", null, "b"], "equipped": {"0": "a", "1": 7, "2": ""}}})",
         R"({"equipped": {"0": "a", "2": ""}, "owned": ["a", "b"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        start_with_extra(c.extra);
        const Json want = Json::parse(c.repaired);
        const Json& got = GearDB::state();
        EXPECT_EQ(got.size(), want.size());
        for (const auto& [key, value] : want.items()) EXPECT_EQ(got[key], value) << key;
        // The live section itself was repaired, so the next save carries the repair.
        EXPECT_TRUE(game().extra()["gear"]["owned"].is_array());
        EXPECT_EQ(GearDB::equipped_of(1), "");
    }
}

TEST_F(GearData, UnlockSavesOnlyNewGearAndUnlockAllAlwaysSaves) {
    gear_file("g", R"({"gear": [{"id": "a"}, {"id": "b"}]})");
    start_with_extra(R"({"gear": {"owned": ["ghost"]}})");

    EXPECT_TRUE(GearDB::unlock("a"));
    EXPECT_EQ(saved_gear()["owned"], Json::parse(R"(["ghost", "a"])"));
    forget_save_file();
    EXPECT_FALSE(GearDB::unlock("a"));
    EXPECT_FALSE(save_file_exists());

    GearDB::unlock_all();
    EXPECT_EQ(saved_gear()["owned"], Json::parse(R"(["ghost", "a", "b"])"));
    forget_save_file();
    GearDB::unlock_all();  // nothing new, and still a save
    EXPECT_TRUE(save_file_exists());
    EXPECT_TRUE(GearDB::is_owned("ghost"));  // an id without a record stays owned

    // What is owned survives a restart.
    tree.reset();
    start();
    EXPECT_EQ(GearDB::owned(), Json::parse(R"(["ghost", "a", "b"])"));
}

TEST_F(GearData, TheShippedPacksHoldTheThreeGearsAndTheirChests) {
    engine::io::set_game_dir({});
    start();
    const RecordMap defs = GearDB::defs();
    auto pt = I18n::catalog("pt_BR");
    for (const char* id : {"cape_glider", "bounce_booties", "ball_hat"}) {
        SCOPED_TRACE(id);
        const Json* rec = defs.find(id);
        ASSERT_NE(rec, nullptr);
        // Shown texts: the name and the hint, both translated.
        for (const char* key : {"name", "hint"}) {
            const std::string text = ej::text(*rec, key);
            EXPECT_FALSE(text.empty()) << key;
            EXPECT_TRUE(pt.contains(text)) << text;
        }
    }
    int chests = 0;
    for (const Json& c : GearDB::chests()) {
        EXPECT_TRUE(defs.contains(ej::text(c, "gear")));
        ++chests;
    }
    EXPECT_EQ(chests, 3);
}
