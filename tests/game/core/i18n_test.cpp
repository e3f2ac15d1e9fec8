#include "core_fixture.h"
#include "engine/core/plugins.h"
#include "support/scoped_env.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

int scene_builds = 0;
struct LanguageScene : engine::Node {
    LanguageScene() : Node("LanguageScene") { ++scene_builds; }
};
GRIVVY_PLUGIN_AT("scenes/core_i18n_test", LanguageScene);

}  // namespace

TEST_F(CoreFixture, LanguageChoiceOrder) {
    struct Case {
        std::vector<std::string> args;
        const char* saved;  // the saved "language", or null for none
        const char* locale;
        const char* want;
    };
    const Case cases[] = {
        {{"--lang=pt_BR"}, "en", "en_US.UTF-8", "pt_BR"},  // the argument beats the save
        {{"--lang=fr"}, "pt_BR", "pt_BR.UTF-8", "en"},     // an unsupported code is English
        {{}, "pt_BR", "en_US.UTF-8", "pt_BR"},
        {{}, "xx", "pt_BR.UTF-8", "en"},        // a saved code that is not supported
        {{}, nullptr, "pt_PT.UTF-8", "pt_BR"},  // Portuguese of Portugal too
        {{}, nullptr, "pt_BR", "pt_BR"},
        {{}, nullptr, "de_DE.UTF-8", "en"},
        {{}, nullptr, "C", "en"},
    };
    ScopedEnv no_all("LC_ALL", std::nullopt);
    ScopedEnv no_messages("LC_MESSAGES", std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.want) + " " + c.locale);
        ScopedEnv lang("LANG", std::string(c.locale));
        engine::io::remove_file(Game::save_path());
        if (c.saved)
            user_file("grivvy_save.json",
                      Json{{"extra", {{"settings", {{"language", c.saved}, {"big_text", true}}}}}}
                          .dump());
        start(c.args);
        EXPECT_EQ(i18n().language(), c.want);
        // The choice is written into the settings (others kept) but not saved yet.
        const Json& settings = ej::object(game().extra(), "settings");
        EXPECT_EQ(ej::text(settings, "language"), c.want);
        if (c.saved) {
            EXPECT_TRUE(ej::flag(settings, "big_text", false));
            EXPECT_EQ(save_json()["extra"]["settings"]["language"], c.saved);
        }
        tree.reset();
    }
}

TEST_F(CoreFixture, CatalogsMergeAcrossPacksAndTranslate) {
    base("i18n/pt_BR/a.json", R"({"messages": {"Ball": "Bola", "Stick": "Graveto",
        "Bone": "Osso", "New smell: %s!": "Cheiro novo: %s!"}})");
    base("i18n/pt_BR/b.json", R"({"messages": {"Stick": "Pauzinho", "Bone": "", "Odd": 5,
        "Half": 0.5, "Nothing": null, "List": ["x"]}})");
    base("i18n/pt_BR/broken.json", R"({"messages": )");
    base("i18n/pt_BR/shape.json", R"({"messages": ["Ball", "Bola"]})");
    base("i18n/en/x.json", R"({"messages": {"Ball": "Ball"}})");
    user_file("mods/fun/i18n/pt_BR/mod.json", R"({"messages": {"Ball": "Bolinha",
        "Wish granted: %s  +%d": "%d%d%d%s%s%n %x"}})");
    start({"--lang=pt_BR"});

    auto cat = I18n::catalog("pt_BR");
    EXPECT_EQ(cat["Ball"], "Bolinha");    // a mod replaces the base translation
    EXPECT_EQ(cat["Stick"], "Pauzinho");  // a later file replaces an earlier one
    EXPECT_EQ(cat["Bone"], "Osso");       // an empty translation leaves the earlier one
    // A number is taken as its text; what has no text form adds nothing.
    EXPECT_EQ(cat["Odd"], "5");
    EXPECT_EQ(cat["Half"], "0.5");
    EXPECT_FALSE(cat.contains("Nothing"));
    EXPECT_FALSE(cat.contains("List"));
    EXPECT_TRUE(console_has("[I18n] pt_BR: 7 strings"));
    EXPECT_TRUE(I18n::catalog("de").empty());
    EXPECT_TRUE(I18n::catalog("../../etc").empty());

    EXPECT_EQ(tr("Ball"), "Bolinha");
    EXPECT_EQ(tr("Nobody translated me"), "Nobody translated me");
    EXPECT_EQ(trf("New smell: %s!", {tr("Stick")}), "Cheiro novo: Pauzinho!");
    EXPECT_EQ(trf("%d of %d left", {3, 5}), "3 of 5 left");
    // A catalog text is never a raw format string: extra placeholders stay as written.
    EXPECT_EQ(trf("Wish granted: %s  +%d", {"Ball", 2}), "Ball2%d%s%s%n %x");

    i18n().set_language("en");
    EXPECT_EQ(tr("Ball"), "Ball");
    EXPECT_EQ(I18n::language_name("pt_BR"), "Português (Brasil)");
    EXPECT_EQ(I18n::language_name("en"), "English");
    EXPECT_EQ(I18n::language_name("fr"), "fr");
}

TEST_F(CoreFixture, LanguageChangeWithReloadSavesAndRebuilds) {
    start();
    tree->change_scene("scenes/core_i18n_test");
    tree->step();
    int builds = scene_builds;
    std::vector<std::string> changed;
    i18n().language_changed.connect([&](const std::string& c) { changed.push_back(c); });

    i18n().set_language("pt_BR", false);
    tree->step();
    EXPECT_FALSE(engine::io::exists(Game::save_path()));
    EXPECT_EQ(scene_builds, builds);

    game().extra()["settings"] = "not a record";
    i18n().set_language("pt_BR", true);
    tree->step();
    EXPECT_EQ(save_json()["extra"]["settings"], (Json{{"language", "pt_BR"}}));
    EXPECT_EQ(scene_builds, builds + 1);
    EXPECT_EQ(changed, (std::vector<std::string>{"pt_BR", "pt_BR"}));
}
