// Checks of the pause menu: it opens and pauses, shows both language chips with the current one
// on, the critters level switches the sneaky birds off and on, the music slider silences the
// music, and closing unpauses and writes the settings into the save. It puts the settings back.
#include <optional>
#include <string>

#include "engine/audio/audio_player.h"
#include "engine/core/scene_tree.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "engine/ui/button.h"
#include "game/autotest/autotest.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pause_menu/settings.h"
#include "game/ui/widgets/pause_menu.h"

namespace grivvy {

namespace {

namespace ej = engine::json;

constexpr double OPEN_WAIT = 0.2, CLOSE_WAIT = 0.1;
constexpr float MUTED_AT_MOST = -79.0f;  // dB

/// The first node named "PauseMenu" under `node` that is the menu.
PauseMenu* find_menu(engine::Node* node) {
    if (!node) return nullptr;
    if (auto* menu = dynamic_cast<PauseMenu*>(node); menu && node->name() == "PauseMenu")
        return menu;
    for (const auto& child : node->children())
        if (PauseMenu* found = find_menu(child.get())) return found;
    return nullptr;
}

bool chip_is(const PauseMenu& menu, const std::string& code, const char* text, bool on) {
    auto it = menu.lang_buttons.find(code);
    const engine::Button* chip = it == menu.lang_buttons.end() ? nullptr : it->second.get();
    return chip && chip->text() == text && chip->is_pressed() == on;
}

}  // namespace

/// The check plug-in `pause_menu`.
class PauseMenuCheck : public CheckPlugin {
  public:
    PauseMenuCheck() : CheckPlugin("PauseMenu") {}

    engine::Task<> run(Autotest& t) override {
        engine::SceneTree* tree = t.tree();
        PauseMenu* found = find_menu(tree ? tree->root() : nullptr);
        if (!found) {
            t._check("pause menu widget exists", false);
            co_return;
        }
        engine::Ref<PauseMenu> menu = found;
        Game* game = Game::get();
        if (!game) co_return;
        // What is put back at the end.
        const Json* section = ej::find(game->extra(), settings::SECTION);
        const std::optional<Json> saved_section =
            section ? std::optional<Json>(*section) : std::nullopt;
        const bool borrowers = game->borrowers_enabled;
        const Json menu_settings = menu->settings();

        // Open: paused, both chips, the current language's on.
        menu->open();
        co_await t._wait(OPEN_WAIT);
        if (!menu) co_return;
        t._check("pause menu opens and pauses", menu->is_open() && tree->paused());
        co_await t._shot("pause_menu");
        if (!menu) co_return;
        const std::string current = I18n::get() ? I18n::get()->language() : "en";
        t._check("pause menu has Português / English chips, current one on",
                 chip_is(*menu, "pt_BR", "Português", current == "pt_BR") &&
                     chip_is(*menu, "en", "English", current == "en"));

        // The critters level takes the sneaky birds along; the music slider silences.
        menu->set_setting("critter_comfort", 0.0);
        t._check("critter comfort 0 disables borrowers", !game->borrowers_enabled,
                 engine::format("borrowers=%s", {game->borrowers_enabled ? "true" : "false"}));
        menu->set_setting("critter_comfort", 0.6);
        t._check("raising critter comfort re-enables borrowers",
                 game->borrowers_enabled || engine::os::has_arg("--no-borrowers"));
        menu->set_setting("music_volume", 0.0);
        // Headless there is no music player: the level the menu would give it counts.
        const engine::AudioPlayer* music = game->sound().music_player();
        t._check(
            "music slider mutes the music",
            menu->music_db() <= MUTED_AT_MOST && (!music || music->volume_db() <= MUTED_AT_MOST),
            engine::format("%.1f dB", {menu->music_db()}));

        // Closing unpauses and writes the settings.
        menu->close();
        co_await t._wait(CLOSE_WAIT);
        if (!menu) co_return;
        t._check("closing unpauses", !menu->is_open() && !tree->paused());
        const Json& written = ej::object(game->extra(), settings::SECTION);
        t._check("settings saved to Game.extra", ej::num(written, "critter_comfort", -1.0) == 0.6);

        // Put back the menu, the levels, the birds and the section.
        menu->settings() = menu_settings;
        menu->_apply(false);
        game->borrowers_enabled = borrowers;
        if (saved_section)
            game->extra()[std::string(settings::SECTION)] = *saved_section;
        else
            game->extra().erase(std::string(settings::SECTION));
        game->save_game();
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::PauseMenuCheck);
