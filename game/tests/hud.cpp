// Checks of the HUD: the dares panel closed and opened, the help card's chips, the toast
// column's cap, order and merging, the hidden motive numbers, the Portuguese HUD texts and,
// while the pets share one camera, the single-pane layout.
#include <algorithm>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/autotest/autotest.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/ui/hud.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace {

namespace ej = engine::json;

// Serves two checks: the rows of the dares panel while help is closed, and the toasts shown at
// once.
constexpr int SHOWN = 3;
// A lower bound, so further chips on the help card still pass.
constexpr int CHIPS_AT_LEAST = 8;
// Given to _wait after the HUD or the language is changed, before the labels and rows are read.
constexpr double SETTLE = 0.05;

// A missing label reads as an empty text, so the comparison that uses it fails instead of
// dereferencing null.
std::string text_of(const engine::Ref<engine::Label>& label) { return label ? label->text() : ""; }

}  // namespace

/// The check plug-in `hud`.
class HudCheck : public CheckPlugin {
  public:
    HudCheck() : CheckPlugin("Hud") {}

    engine::Task<> run(Autotest& t) override {
        auto* hud = dynamic_cast<Hud*>(t.tree()->first_node_in_group("hud"));
        if (!hud) {
            t._check("hud: found", false);
            co_return;
        }
        // The HUD can be freed while this coroutine is suspended, which would leave the raw
        // pointer dangling. The reference is tested after every wait here, and hud is used again
        // only if it still holds.
        engine::Ref<Hud> keep = hud;
        Game* game = Game::get();
        const Registry* reg = Registry::get();
        // Read before the check opens the card itself. A missing flag counts as false and fails.
        t._check("hud: first-start help remembered",
                 game && ej::flag(ej::object(game->extra(), "hud"), "help_seen", false));

        // The closed dares panel.
        hud->set_help(false);
        co_await t._wait(SETTLE);
        if (!keep) co_return;
        const int all = reg ? static_cast<int>(reg->dare_order.size()) : 0;
        int done = 0;
        // Counts only dares the registry lists, so a finished id that is no longer in dare_order
        // can't push the number of open dares below zero.
        if (reg && game)
            for (const std::string& id : reg->dare_order) done += game->dares_done.contains(id);
        const int open = all - done;
        const int rows = hud->dare_rows_shown();
        // Stricter than its title: with 7 open dares exactly 3 rows must show, with 2 open exactly
        // 2.
        t._check("hud: dares panel shows <= 3", rows <= SHOWN && rows == std::min(SHOWN, open),
                 engine::format("%d rows, %d open", {rows, open}));
        const std::string more = text_of(hud->_dare_more);
        const bool more_shown = hud->_dare_more && hud->_dare_more->visible();
        // With 3 or fewer open dares the label isn't judged. With 7 open it must be visible and
        // begin with "+4"; the words after the number are free.
        t._check("hud: '+N more' line",
                 open <= SHOWN ||
                     (more_shown && more.starts_with(engine::format("+%d", {open - SHOWN}))),
                 more);
        const std::string count = text_of(hud->_dare_count);
        t._check("hud: done count shown", count == engine::format("%d/%d", {done, all}), count);

        // The help card opened by the player.
        hud->set_help(true);
        co_await t._wait(SETTLE);
        if (!keep) co_return;
        // Open help lifts the row cap, and finished dares are listed as well.
        t._check("hud: help card lists every dare", hud->dare_rows_shown() == all,
                 hud->dare_rows_shown());
        const int chips = hud->_help_grid ? hud->_help_grid->child_count() : 0;
        t._check("hud: help card has button chips", chips >= CHIPS_AT_LEAST, chips);
        // The screenshot suspends the coroutine too, so the HUD is tested again after it.
        co_await t._shot("hud_help");
        if (!keep) co_return;
        hud->set_help(false);

        // The toasts: a cap, the newest on top, a repeat merging.
        hud->clear_toasts();
        // Six different texts are twice the cap, and number 5 is the last said, so it must be at
        // index 0. Nothing waits before the checks, so the toasts have to exist as soon as say
        // returns.
        if (game)
            for (int i = 0; i <= 5; ++i) game->say(engine::format("hud test toast %d", {i}));
        t._check("hud: toasts cap at 3", hud->toast_count() <= SHOWN, hud->toast_count());
        t._check("hud: newest toast on top", hud->toast_text(0) == "hud test toast 5",
                 hud->toast_text(0));
        // The count of exactly 1 below holds only if the numbered toasts are gone first.
        hud->clear_toasts();
        if (game)
            for (int i = 0; i < 2; ++i) game->say("hud same toast");
        t._check("hud: repeated toast merges",
                 hud->toast_count() == 1 && hud->toast_text(0).ends_with("x2"), hud->toast_text(0));
        hud->clear_toasts();

        // The motive numbers, and the HUD's texts in Portuguese and back.
        t._check("hud: need numbers hidden by default",
                 !hud->_motives || !hud->_motives->visible());
        // A co_return inside languages ends that task alone, so the HUD has to be tested again
        // here.
        co_await languages(t, keep);
        if (!keep) co_return;

        // One shared camera: every pane covers the whole screen.
        Backyard* world = hud->world();
        // With separate cameras or fewer than two pets the layout isn't checked and no result is
        // reported.
        if (world && world->camera_merged && world->pawns.size() >= 2) {
            // Starts false for an empty pane list, which would otherwise pass without a single
            // pane having been looked at.
            bool whole = !hud->_panes.empty();
            for (const PaneHud& p : hud->_panes) {
                const engine::Control* c = p.pane.get();
                whole = whole && c && c->anchor(engine::Side::Left) == 0.0f &&
                        c->anchor(engine::Side::Top) == 0.0f &&
                        c->anchor(engine::Side::Right) == 1.0f &&
                        c->anchor(engine::Side::Bottom) == 1.0f;
            }
            t._check("hud: merged camera -> single-pane layout", whole);
        }
    }

  private:
    // Doesn't leave early when the HUD goes away during a wait, because the player's language must
    // still be put back. The texts then read as empty and the checks fail.
    static engine::Task<> languages(Autotest& t, engine::Ref<Hud> hud) {
        I18n* i18n = I18n::get();
        if (!i18n) {
            t._check("hud: pt_BR translates HUD text", false, "no translation service");
            co_return;
        }
        // The player's own language may be neither of the two tested, so it is noted and set again
        // before any result is reported.
        const std::string noted = i18n->language();
        i18n->set_language("pt_BR");
        co_await t._wait(SETTLE);
        const std::string pt_title = hud ? text_of(hud->_dare_title) : "";
        const std::string pt_wag = hud ? text_of(hud->_wag_label) : "";
        i18n->set_language("en");
        co_await t._wait(SETTLE);
        const std::string en_title = hud ? text_of(hud->_dare_title) : "";
        i18n->set_language(noted);
        co_await t._wait(SETTLE);
        // Compared letter for letter, so rewording either Portuguese text means changing it here
        // too.
        t._check("hud: pt_BR translates HUD text",
                 pt_title == "DESAFIOS DO TOTÓ" && pt_wag == "Abanômetro",
                 engine::format("%s / %s", {pt_title, pt_wag}));
        t._check("hud: English restored", en_title == "DOGGY DARES", en_title);
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::HudCheck);
