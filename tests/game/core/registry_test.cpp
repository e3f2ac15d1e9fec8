/*
 * Checks how the Registry builds its record lists from pack files, what it does with files it
 * cannot use, and what its lookups return when nothing matches. Most tests write files through the
 * fixture, call start() to load them, then read the lists and the console lines. One test hands
 * file text straight to a registry already running, and the last lists registered plugin paths
 * without any services.
 */
#include "core_fixture.h"
#include "engine/core/plugins.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

std::vector<std::string> ids(const RecordMap& m) { return m.ids(); }

}  // namespace

TEST_F(CoreFixture, PacksMergeByIdInLoadOrder) {
    base("items.json", R"({"items": [
        {"id": "ball", "name": "Ball", "mass": 0.2, "color": "#ff0000"},
        {"id": "stick", "name": "Stick"},
        {"id": "stick", "name": "Stick Two"},
        {"id": "crate", "name": "Crate"}]})");
    // One file may feed several lists. The crate here is merged after the one in items.json, so
    // its name wins.
    base("events.json",
         R"({"events": [{"id": "picnic"}], "items": [{"id": "crate", "name": "Event Crate"}]})");
    base("dares.json", R"({"dares": [{"id": "d1", "name": "One"}, {"id": "d2", "name": "Two"}]})");
    // Written in reverse name order, so that the result shows sorting and not the order of
    // creation. The .txt file beside them must be ignored.
    base("species/b_dog.json", R"({"id": "dog", "display_name": "Dog"})");
    base("species/a_cat.json", R"({"id": "cat"})");
    base("species/notes.txt", R"({"id": "ferret"})");
    // Packs load in the order base data, then data/packs by name, then the user's mods by name. A
    // later pack overrides an earlier one, so a mod has the last word.
    game_file("data/packs/zeta/dares.json", R"({"dares": [{"id": "d3", "name": "Three"}]})");
    game_file("data/packs/alpha/dares.json", R"({"dares": [{"id": "d1", "name": "One again"}]})");
    user_file("mods/my_mod/items.json", R"({"items": [{"id": "ball", "name": "Mod Ball"}]})");
    user_file("mods/a_mod/items.json", R"({"items": [{"id": "gnome", "name": "Gnome"}]})");
    start();

    EXPECT_EQ(reg().packs_loaded,
              (std::vector<std::string>{"data", "data/packs/alpha", "data/packs/zeta", "mods/a_mod",
                                        "mods/my_mod"}));
    // A replacing record replaces whole and keeps its first place.
    const Json& ball = *reg().items.find("ball");
    EXPECT_EQ(ej::text(ball, "name"), "Mod Ball");
    // The mod's ball has no mass, and the 0.2 of the base record must not shine through: fields
    // are not merged.
    EXPECT_FALSE(ball.contains("mass"));
    EXPECT_EQ(ids(reg().items), (std::vector<std::string>{"ball", "stick", "crate", "gnome"}));
    EXPECT_EQ(ej::text(*reg().items.find("stick"), "name"), "Stick Two");
    EXPECT_EQ(ej::text(*reg().items.find("crate"), "name"), "Event Crate");
    // The alpha pack loads after the base and replaces d1, yet d1 stays ahead of d2, and only the
    // new d3 goes to the end.
    EXPECT_EQ(reg().dare_order, (std::vector<std::string>{"d1", "d2", "d3"}));
    EXPECT_EQ(ej::text(*reg().dares.find("d1"), "name"), "One again");
    // Species files are read in name order; the first loaded is the fallback.
    EXPECT_EQ(ids(reg().species), (std::vector<std::string>{"cat", "dog"}));
    EXPECT_EQ(ej::text(reg().get_species("dog"), "display_name"), "Dog");
    // An unknown species gives the first loaded record, here the cat, since a_cat.json sorts
    // before b_dog.json.
    EXPECT_EQ(ej::text(reg().get_species("unicorn"), "id"), "cat");
    EXPECT_TRUE(console_has(
        "[Registry] packs=[\"data\", \"data/packs/alpha\", \"data/packs/zeta\", \"mods/a_mod\", "
        "\"mods/my_mod\"] species=2 items=4 blueprints=0 dares=3 events=1"));
}

TEST_F(CoreFixture, MalformedPacksAddNothingAndWarn) {
    // An id must be text and not empty, so 5 is not turned into "5". One bad entry does not spoil
    // the rest of its list: ok is still loaded.
    base("items.json", R"({"items": [{"id": "ok"}, {"name": "no id"}, {"id": 5}, {"id": ""},
                                      "text", [1, 2], null]})");
    base("blueprints.json", R"({"blueprints": {"id": "not_a_list"}})");
    base("dares.json", R"([{"id": "top_level_array"}])");
    base("events.json", R"({"events": [ broken)");
    // An empty file is there but holds no JSON, so it is reported, unlike a file that does not
    // exist.
    base("impulses.json", "");
    base("species/bad.json", R"(["no", "object"])");
    base("species/noid.json", R"({"display_name": "Nobody"})");
    start();

    EXPECT_EQ(ids(reg().items), (std::vector<std::string>{"ok"}));
    EXPECT_TRUE(reg().blueprints.empty());
    EXPECT_TRUE(reg().dares.empty());
    EXPECT_TRUE(reg().events.empty());
    EXPECT_TRUE(reg().impulses.empty());
    EXPECT_TRUE(reg().species.empty());
    // With no species loaded there is no fallback either, and the lookup returns an empty record.
    EXPECT_TRUE(reg().get_species("dog").empty());
    // events.json is read once for each of its two keys.
    EXPECT_EQ(
        std::count(console.begin(), console.end(), "[Registry] could not parse data/events.json"),
        2);
    EXPECT_TRUE(console_has("[Registry] could not parse data/impulses.json"));
    // A missing file is no message at all.
    EXPECT_FALSE(Registry::_read_json("data/nothing_here.json").has_value());
    EXPECT_EQ(std::count_if(console.begin(), console.end(),
                            [](auto& l) { return l.find("nothing_here") != l.npos; }),
              0);
}

TEST_F(CoreFixture, PackFileBytesMergeByTheFileTheyStandFor) {
    start();
    // The first argument decides how the text is merged, as if it were that file of a pack. The
    // last is only the name shown in messages, as the bytes/dares.json warning below proves.
    reg().merge_pack_text("events.json", R"({"events": [{"id": "e"}], "items": [{"id": "i"}]})",
                          "bytes/events.json");
    reg().merge_pack_text("species/fox.json", R"({"id": "fox"})", "bytes/species/fox.json");
    // A valid items list is not enough: a file name that is not one of the pack's own adds
    // nothing, and neither does a species file without the .json ending.
    reg().merge_pack_text("notes.json", R"({"items": [{"id": "not_a_pack_file"}]})", "x");
    reg().merge_pack_text("species/odd.txt", R"({"id": "odd"})", "x");
    // This is 1001 opening brackets and no closing one. Deep nesting has to end as an ordinary
    // parse warning.
    reg().merge_pack_text("dares.json", "[" + std::string(1000, '['), "bytes/dares.json");
    EXPECT_EQ(ids(reg().events), (std::vector<std::string>{"e"}));
    EXPECT_EQ(ids(reg().items), (std::vector<std::string>{"i"}));
    EXPECT_EQ(ids(reg().species), (std::vector<std::string>{"fox"}));
    EXPECT_TRUE(console_has("[Registry] could not parse bytes/dares.json"));
}

TEST_F(CoreFixture, LookupsFallBack) {
    base("items.json", R"({"items": [{"id": "ball", "name": "Ball"}]})");
    base("blueprints.json", R"({"blueprints": [
        {"id": "a", "unlocked_by_smell": "ball"}, {"id": "b"}, {"id": "c", "unlocked_by_smell": "ball"},
        {"id": "d", "unlocked_by_smell": 7}]})");
    start();

    Json thing = reg().get_item("does_not_exist");
    EXPECT_EQ(ej::text(thing, "id"), "does_not_exist");
    EXPECT_EQ(ej::text(thing, "name"), "Mystery Thing");
    EXPECT_TRUE(ej::flag(thing, "placeholder", false));
    EXPECT_EQ(ej::text(thing, "color"), "#ff00ff");
    EXPECT_EQ(ej::vec3(thing, "size", {}), glm::vec3(0.3f));
    // The lookup must not add the placeholder to the list, or later code would take the id for a
    // real item.
    EXPECT_FALSE(reg().items.contains("does_not_exist"));
    EXPECT_FALSE(ej::flag(reg().get_item("ball"), "placeholder", false));

    // The lookup returns pointers to records, so the ids are read out for comparison.
    auto ids_of = [](const std::vector<const Json*>& bps) {
        std::vector<std::string> out;
        for (const Json* bp : bps) out.push_back(ej::text(*bp, "id"));
        return out;
    };
    EXPECT_EQ(ids_of(reg().blueprints_unlocked_by("ball")), (std::vector<std::string>{"a", "c"}));
    // The empty smell: every blueprint with no (text) smell of its own.
    EXPECT_EQ(ids_of(reg().blueprints_unlocked_by("")), (std::vector<std::string>{"b", "d"}));
}

namespace {
// A minimal node that gives the factories below something to return.
struct PluginProbe : engine::Node {};
}  // namespace

// Uses no fixture, since the listing is a static call that works on the registered plugin paths
// and needs no tree or game folder.
TEST(RegistryScripts, ListsAFolderSortedAndNothingForAMissingOne) {
    auto make = [] { return std::make_unique<PluginProbe>(); };
    engine::Plugins::add("game/registry_probe/b_x.cpp", make);
    engine::Plugins::add("game/registry_probe/zz_z.cpp", make);
    engine::Plugins::add("game/registry_probe/a_y.cpp", make);
    // A path in a subfolder must be left out, as the listing covers one level only.
    engine::Plugins::add("game/registry_probe/deeper/c.cpp", make);
    EXPECT_EQ(
        Registry::scripts_in("game/registry_probe"),
        (std::vector<std::string>{"game/registry_probe/a_y.cpp", "game/registry_probe/b_x.cpp",
                                  "game/registry_probe/zz_z.cpp"}));
    EXPECT_TRUE(Registry::scripts_in("game/no_such_folder").empty());
}
