/*
 * Builds the wishes text as a single wrapped label: a heading with the pet's name in capitals,
 * then a line for each of the game's impulses. Each impulse's id is looked up in the registry for
 * its wording and goal. The text is put together only in refresh(), so a change in progress or
 * language shows after the next call.
 */
#include "game/ui/wishes_panel.h"

#include <climits>

#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/io/utf8.h"
#include "engine/ui/label.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/ui/hud_widget.h"

namespace grivvy {

namespace ej = engine::json;

namespace {

constexpr int FONT_SIZE = 16;
const engine::Color WISH_PINK = engine::Color::hex("#ffb3e6");

}  // namespace

WishesPanel::WishesPanel() : engine::PanelContainer("WishesPanel") {
    engine::StyleBoxFlat box = engine::StyleBoxFlat::filled({0.05f, 0.07f, 0.1f, 0.55f}, 12.0f);
    box.set_content_margin_all(12.0f);
    set_style(box);
    set_mouse_filter(engine::MouseFilter::Ignore);
    label_ = HudHost::_label(*this, FONT_SIZE, WISH_PINK);
    label_->set_autowrap(true);
}

void WishesPanel::refresh(const Json& species) {
    const std::string name = ej::text(species, "display_name");
    std::string text =
        trf("%s WANTS TO...", {engine::utf8::upper(name.empty() ? tr("Pet") : tr(name))});
    const Registry* reg = Registry::get();
    const Game* game = Game::get();
    if (game)
        for (const WishSlot& slot : game->impulses) {
            const Json* wish = reg ? reg->impulses.find(slot.id) : nullptr;
            text += "\n•  " + tr(wish ? ej::text(*wish, "text", slot.id) : slot.id);
            // A wish without a record shows its id and counts as a goal of 1. Progress appears
            // only above 1, so a goal of 3 with one done adds "1/3".
            const int goal = wish ? ej::count(*wish, "count", 1, INT_MIN, INT_MAX) : 1;
            if (goal > 1) text += "  " + engine::format("%d/%d", {slot.progress, goal});
        }
    label_->set_text(text);
}

}  // namespace grivvy
