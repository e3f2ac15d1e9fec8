// gear_hud holds the gear line, GearLabel; the file keeps the name of its plug-in key.
#include "game/ui/widgets/gear_hud.h"

#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/ui/label.h"
#include "game/components/extra/gear.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/plugin.h"
#include "game/gear/gear_db.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/prompts.h"

namespace grivvy {

namespace ej = engine::json;

namespace {

const engine::Color GEAR_TEXT = engine::Color::hex("#e6f0ff");

/// Whether the save holds a gear section with any gear owned, read without changing it.
bool owns_gear(const Game& game) {
    const Json* section = ej::find(game.extra(), GearDB::KEY);
    // The owned gear is asked for only once the section is known to be an object; a save without
    // one ends the test before that.
    return section && section->is_object() && !GearDB::owned().empty();
}

}  // namespace

GearLabel::GearLabel() : engine::Control("GearHud") {
    set_mouse_filter(engine::MouseFilter::Ignore);
    hide();
}

void GearLabel::setup(HudHost& hud) {
    hud_ = &hud;
    // Half the width to the left of the middle anchor centres the line. Its top is 34 px up and it
    // is 24 px high, which leaves 10 px below it.
    HudHost::_pin(*this, 0.5f, 1.0f, -WIDTH / 2, -ABOVE_BOTTOM, WIDTH, HEIGHT);
    engine::Label* l = hud._label(*this, FONT_SIZE, GEAR_TEXT);
    l->set_anchors_preset(engine::LayoutPreset::FullRect);
    l->set_horizontal_alignment(engine::HAlign::Center);
    l->set_vertical_alignment(engine::VAlign::Center);
    label = l;
}

void GearLabel::process(double) {
    const PetPawn* pet = hud_ ? hud_->pawn.get() : nullptr;
    if (!pet) return;  // nothing to show for, nothing changes
    // Looked up anew each frame, so no pointer is kept to a component that may go away.
    const Gear* gear = pet->get_component_as<Gear>("gear");
    const Game* game = Game::get();
    if (!gear || !game || !owns_gear(*game)) {
        hide();
        return;
    }
    // The gear's settings are read for a name only when something is equipped.
    std::string text = gear->equipped.empty()
                           ? trf("Gear: %s", {tr("no gear")})
                           : trf("Gear: %s", {tr(ej::text(gear->cfg(), "name"))});
    const engine::SceneTree* t = tree();
    const auto* map = t ? t->find_server<engine::InputMap>() : nullptr;
    // Without an input map or this action the line still shows, just without the button's tag.
    if (map && map->has_action("gear_use"))
        text += "  " + Prompts::tag("gear_use", pet->player_index);
    // The text is built every frame, which picks up new gear or another language without any
    // signal, but the label is written only when the result differs.
    if (label->text() != text) label->set_text(text);
    show();
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::GearLabel);
