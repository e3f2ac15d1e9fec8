// Checks of the title screen on title nodes that never enter the tree: it is the game's first
// scene, the skip rules, the map it preselects, what starting stores, its texts in Portuguese
// and English, and that a new game wipes progress but keeps the settings. It puts the map, the
// settings, the progress and the language back.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/plugins.h"
#include "engine/io/json.h"
#include "engine/ui/button.h"
#include "game/autotest/autotest.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/services.h"
#include "game/pause_menu/settings.h"
#include "game/ui/title.h"

namespace grivvy {

namespace {

namespace ej = engine::json;
using Args = std::vector<std::string>;

constexpr double SETTLE = 0.05;

// A missing button reads as empty text, so a comparison with a label fails instead of crashing.
std::string text_of(const engine::Ref<engine::Button>& b) { return b ? b->text() : ""; }

// True only for a chip that exists, is still alive and is pressed. The std::less<> in the map's
// type lets find() take the string_view without building a string.
bool pressed(const std::map<std::string, engine::Ref<engine::Button>, std::less<>>& chips,
             std::string_view key) {
    auto it = chips.find(key);
    return it != chips.end() && it->second && it->second->is_pressed();
}

std::string chip_text(const std::map<std::string, engine::Ref<engine::Button>, std::less<>>& chips,
                      std::string_view key) {
    auto it = chips.find(key);
    return it != chips.end() ? text_of(it->second) : "";
}

// The map as stored in the settings section, which is not always spelled like Game.map_id: for the
// backyard this is "backyard" while map_id is empty.
std::string saved_map(const Game& game) {
    return ej::text(ej::object(game.extra(), settings::SECTION), "map");
}

}  // namespace

/// The check plug-in `title`.
class TitleCheck : public CheckPlugin {
  public:
    TitleCheck() : CheckPlugin("Title") {}

    // Works on the live Game and I18n, so each part copies what it is about to change. The
    // progress is put back first, then the map and the settings section, and the save comes last.
    engine::Task<> run(Autotest& t) override {
        Game* game = Game::get();
        I18n* i18n = I18n::get();
        if (!game || !i18n) co_return;

        // Two conditions: the start scene names the title, and a plug-in is registered under that
        // name, so it can really be created.
        t._check("title: is the main scene",
                 START_SCENE == Title::SCENE && engine::Plugins::exists(Title::SCENE));
        // Apart from the first list, each flag stands alone, which shows that one of them is
        // enough to skip.
        const bool skips = Title::should_skip({"--autotest", "--fresh"}) &&
                           Title::should_skip({"--map=pimbora"}) &&
                           Title::should_skip({"--players=2"}) &&
                           Title::should_skip({"--skip-title"}) && Title::should_skip({"--fresh"});
        // "--title-map" must not be taken for "--map", and "--title-shot" wins over "--fresh",
        // which skips the title when alone.
        const bool shows = !Title::should_skip({}) && !Title::should_skip({"--lang=pt_BR"}) &&
                           !Title::should_skip({"--title-map=pimbora"}) &&
                           !Title::should_skip({"--title-shot", "--fresh"});
        t._check("title: skip rules", skips && shows);
        const Json saved_backyard = {{"map", "backyard"}}, saved_town = {{"map", "pimbora"}};
        // The argument comes first, then the saved map, then "backyard". With
        // "--title-map=pimbora" over a saved backyard the result is "pimbora"; the unknown
        // "nowhere" is not accepted and gives "backyard".
        t._check("title: --title-map preselects, else the saved map",
                 Title::initial_map({"--title-map=pimbora"}, saved_backyard) == "pimbora" &&
                     Title::initial_map({}, saved_town) == "pimbora" &&
                     Title::initial_map({}, Json::object()) == "backyard" &&
                     Title::initial_map({"--title-map=nowhere"}, saved_backyard) == "backyard");

        // What starting stores, on a title that never enters the tree.
        const std::string map_id = game->map_id;
        const Json* section = ej::find(game->extra(), settings::SECTION);
        // A copy, because start_game() writes into this very section. The empty optional records
        // that there was no section, which calls for erasing it at the end instead of setting it.
        const std::optional<Json> kept_section =
            section ? std::optional<Json>(*section) : std::nullopt;
        const std::string language = i18n->language();
        {
            auto title = std::make_unique<Title>();
            title->start_game("pimbora");
            // Evaluated between the two calls, since the second start overwrites what the first
            // one stored.
            const bool town = game->map_id == "pimbora" && saved_map(*game) == "pimbora";
            title->start_game("backyard");
            // Going back from the town shows that the old id is really cleared: map_id becomes
            // empty while the saved map becomes "backyard".
            const bool yard = game->map_id.empty() && saved_map(*game) == "backyard";
            t._check("title: start_game sets Game.map_id + saved map", town && yard,
                     "map_id=" + game->map_id);
        }

        // Its texts in both languages.
        i18n->set_language("pt_BR");
        {
            // The language is set before build_ui(), which makes the texts. The English chip must
            // read "English" here too, as that name isn't translated.
            auto title = std::make_unique<Title>();
            title->build_ui();
            t._check("title: builds in pt_BR (Jogar! / Quintal / chips)",
                     text_of(title->play_button) == "Jogar!" &&
                         chip_text(title->map_buttons, "backyard") == "Quintal" &&
                         pressed(title->lang_buttons, "pt_BR") &&
                         chip_text(title->lang_buttons, "en") == "English",
                     text_of(title->play_button));
        }
        i18n->set_language("en");
        {
            // A new title, so no widget built in Portuguese can answer for the English ones.
            auto title = std::make_unique<Title>();
            title->build_ui();
            t._check("title: builds in English",
                     text_of(title->play_button) == "Play!" && title->new_button &&
                         title->quit_button && pressed(title->lang_buttons, "en"),
                     text_of(title->play_button));
        }
        i18n->set_language(language);

        // A new game wipes the progress and keeps the settings.
        const int bones = game->bones;
        const IdSet smells = game->smells, built = game->built, dares_done = game->dares_done;
        const auto dare_counts = game->dare_counts;
        const auto placed = game->placed;
        // By now start_game() has changed the saved map, so this copy holds "backyard" in its
        // settings whatever the player had. That is why kept_section is still needed after
        // set_extra().
        const Json extra = game->extra();
        // Known values in place of the player's own, so the check can tell that the section
        // survived and was not filled in afresh.
        game->extra()[std::string(settings::SECTION)] =
            Json{{"language", "pt_BR"}, {"map", "pimbora"}, {"music_volume", 0.3}};
        Title::clear_progress();
        const Json& after = game->extra();
        const Json& kept = ej::object(after, settings::SECTION);
        // A size of 1 means that the settings are the only section left in the extra data.
        t._check("title: new game wipes progress, keeps settings",
                 game->bones == 0 && game->smells.empty() && game->dares_done.empty() &&
                     game->placed.empty() && after.size() == 1 &&
                     ej::text(kept, "language") == "pt_BR" && ej::text(kept, "map") == "pimbora",
                 after);
        game->bones = bones;
        game->smells = smells;
        game->built = built;
        game->dares_done = dares_done;
        game->dare_counts = dare_counts;
        game->placed = placed;
        game->set_extra(extra);
        game->add_bones(0);

        // The map and the settings as they were.
        game->map_id = map_id;
        // Must follow set_extra(), which would otherwise bring back the section as the checks
        // changed it. Without a section at the start it is erased, so the player's save doesn't
        // gain one.
        if (kept_section)
            game->extra()[std::string(settings::SECTION)] = *kept_section;
        else
            game->extra().erase(std::string(settings::SECTION));
        // Comes after the last value is back, so the save on disk holds the player's state and not
        // one from the middle of the checks.
        game->save_game();
        co_await t._wait(SETTLE);
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::TitleCheck);
