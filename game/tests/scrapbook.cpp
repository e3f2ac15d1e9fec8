// Check plug-in: a manual photo, the sticker and caption keys and their Portuguese, an automatic
// photo and its throttle, and the album viewer. It runs on an empty album while the player's
// own waits aside, so a full album neither stops the automatic photo nor loses a photo to the
// manual limit; then it puts the album back without this run's photos, deletes the files of
// those, and restarts the automatic throttle.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "game/autotest/autotest.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/scrapbook.h"
#include "game/systems/scrapbook_album.h"
#include "game/ui/widgets/scrapbook.h"

namespace grivvy {

namespace {

namespace ej = engine::json;
using glm::vec3;

constexpr vec3 SPOT{-3.0f, 0.2f, 9.0f};
constexpr vec3 FACING{3.0f, 0.2f, 9.0f};
constexpr std::string_view TEST_EVENT = "stage_scrapbook_test";
constexpr std::string_view SPECIES_WORD = "dog";
constexpr std::string_view BUILT_KEY = "We built the %s!", BUILT_ARG = "Crate Fort";
constexpr std::string_view BUILT_PT = "A gente construiu: Forte de Caixote!";

int count_s(std::string_view text) {
    int n = 0;
    for (size_t at = text.find("%s"); at != text.npos; at = text.find("%s", at + 2)) ++n;
    return n;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

int photo_count() {
    const Game* game = Game::get();
    return game ? int(scrapbook_album::photos(game->extra()).size()) : 0;
}

/// The newest photo entry (an empty record when there is none).
Json newest() {
    const Game* game = Game::get();
    if (!game) return Json::object();
    const std::vector<const Json*> photos = scrapbook_album::photos(game->extra());
    return photos.empty() ? Json::object() : *photos.back();
}

}  // namespace

/// The check plug-in `scrapbook`.
class ScrapbookCheck : public CheckPlugin {
  public:
    ScrapbookCheck() : CheckPlugin("ScrapbookCheck") {}

    engine::Task<> run(Autotest& t) override {
        auto* system = dynamic_cast<Scrapbook*>(t.tree()->first_node_in_group(Scrapbook::GROUP));
        Game* game = Game::get();
        if (!system || !game) {
            t._check("scrapbook: system attached", false);
            co_return;
        }
        const engine::Ref<Scrapbook> sys = system;
        const std::string key(scrapbook_album::SECTION);

        // 1. The player's album waits aside; the checks run on an empty one.
        const Json kept = game->extra().contains(key) ? game->extra()[key] : Json();
        game->extra()[key] = Json{{"entries", Json::array()}};
        t._place(SPOT, FACING);
        co_await t._wait(0.3);

        if (sys && t.pawn) co_await photo_checks(t, *sys);
        key_checks(t);
        if (sys) co_await auto_checks(t, *sys);
        co_await viewer_checks(t);

        // 6. The album back, without this run's photos; their files go.
        restore(sys.get(), kept);
    }

  private:
    /// 2. A manual photo with the default caption, and its picture or its note.
    static engine::Task<> photo_checks(Autotest& t, Scrapbook& system) {
        const engine::Ref<Scrapbook> sys = &system;
        const int before = photo_count();
        const Json entry = co_await system.take_photo(t.pawn.get(), "", false);
        if (!sys) co_return;
        const Json last = newest();
        const std::string sticker = ej::text(last, "sticker");
        t._check("scrapbook: manual photo adds entry",
                 photo_count() == before + 1 && !sticker.empty(),
                 engine::format("sticker=%s", {sticker.empty() ? std::string("?") : sticker}));
        const std::string file = ej::text(entry, "file");
        if (file.empty()) {
            t._check("scrapbook: headless photo recorded without image", entry.contains("note"),
                     ej::text(entry, "note"));
        } else {
            const auto path = scrapbook_album::photo_path(file);
            t._check("scrapbook: PNG saved", path && engine::io::exists(*path),
                     path ? path->string() : file);
        }
    }

    /// 3. Every sticker and caption key in Portuguese; the sticker's key free of a species
    /// word (its shown text holds the species' name on purpose); a caption with its data name.
    static void key_checks(Autotest& t) {
        const auto pt = I18n::catalog("pt_BR");
        std::vector<std::string> failing;
        auto check_key = [&](std::string_view k) {
            const auto it = pt.find(std::string(k));
            if (it == pt.end() || count_s(it->second) != count_s(k)) failing.emplace_back(k);
        };
        for (std::string_view k : Scrapbook::STICKERS) check_key(k);
        for (std::string_view k : Scrapbook::CAPTIONS) check_key(k);
        std::string list;
        for (const std::string& k : failing) list += (list.empty() ? "" : ", ") + k;
        t._check("scrapbook: every sticker/caption key has pt_BR", failing.empty(), list);

        const Json last = newest();
        const std::string sticker = ej::text(last, "sticker");
        const bool known = std::find(Scrapbook::STICKERS.begin(), Scrapbook::STICKERS.end(),
                                     sticker) != Scrapbook::STICKERS.end();
        t._check("scrapbook: sticker key is known + no species word",
                 known && lower(sticker).find(SPECIES_WORD) == std::string::npos,
                 Scrapbook::sticker_text(last));

        std::string text;
        if (I18n* i18n = I18n::get()) {
            const std::string noted = i18n->language();
            i18n->set_language("pt_BR");
            text = Scrapbook::label_text(BUILT_KEY, BUILT_ARG);
            i18n->set_language(noted);
        }
        t._check("scrapbook: caption translated with its data name", text == BUILT_PT, text);
    }

    /// 4. A curated event takes one automatic photo; a second one right after takes none.
    static engine::Task<> auto_checks(Autotest& t, Scrapbook& system) {
        const engine::Ref<Scrapbook> sys = &system;
        system._last_auto_ms = -100000;
        const int before = photo_count();
        if (Game* game = Game::get()) game->emit_event(std::string(TEST_EVENT));
        co_await t._wait(0.8);
        if (!sys) co_return;
        const int after = photo_count();
        t._check("scrapbook: curated event auto-captures",
                 after == before + 1 && ej::flag(newest(), "auto", false),
                 engine::format("entries=%d", {after}));
        if (Game* game = Game::get()) game->emit_event(std::string(TEST_EVENT));
        co_await t._wait(0.6);
        t._check("scrapbook: auto-capture throttled", photo_count() == after);
    }

    /// 5. The viewer opens on the album and closes, letting the pet go.
    static engine::Task<> viewer_checks(Autotest& t) {
        auto* found =
            dynamic_cast<ScrapbookViewer*>(t.tree()->first_node_in_group(ScrapbookViewer::GROUP));
        if (!found) co_return;
        const engine::Ref<ScrapbookViewer> viewer = found;
        found->open_book();
        co_await t._wait(0.1);
        if (!viewer) co_return;
        const int pages = viewer->page_count();
        t._check("scrapbook: viewer opens", viewer->visible() && pages >= 1,
                 engine::format("pages=%d", {pages}));
        co_await t._shot("scrapbook_viewer");
        if (!viewer) co_return;
        viewer->close_book();
        const PetPawn* pet = t.pawn.get();
        t._check("scrapbook: viewer closes, pawn unlocked",
                 !viewer->visible() && pet && !pet->control_locked);
    }

    /// 6. Every photo file of this run goes (the play-through's automatic ones too); the kept
    /// album comes back without their entries, keeping the entries that have no file.
    static void restore(Scrapbook* system, Json kept) {
        std::vector<std::string> written;
        if (system) written = system->session_files;
        for (const std::string& file : written) scrapbook_album::delete_photo(file);
        if (Json* list = kept.is_object() ? &kept["entries"] : nullptr; list && list->is_array()) {
            auto gone = [&](const Json& e) {
                const std::string file = ej::text(e, "file");
                return !file.empty() &&
                       std::find(written.begin(), written.end(), file) != written.end();
            };
            list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
        }
        if (system) system->session_files.clear();
        Game* game = Game::get();
        if (!game) return;
        game->extra()[std::string(scrapbook_album::SECTION)] =
            kept.is_object() ? kept : Json{{"entries", Json::array()}};
        game->save_game();
        if (system) system->_last_auto_ms = int64_t(engine::os::ticks_msec());
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::ScrapbookCheck);
