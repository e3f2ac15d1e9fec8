// life_stage holds the life-stage lines, LifeStageLine; the file keeps the name of its plug-in
// key (the pet's component of the same name is game/components/extra/life_stage.cpp).
#include "game/ui/widgets/life_stage.h"

#include <algorithm>

#include "engine/io/format.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/core/hooks.h"
#include "game/core/i18n.h"
#include "game/core/plugin.h"
#include "game/pawn/pet_pawn.h"

namespace grivvy {

namespace {

const engine::Color TITLE_TEXT = engine::Color::hex("#ffb6c1");
const engine::Color NEXT_TEXT = engine::colors::WHITE;

}  // namespace

LifeStageLine::LifeStageLine() : engine::Control("LifeStage") {
    set_mouse_filter(engine::MouseFilter::Ignore);
}

void LifeStageLine::setup(HudHost& hud) {
    hud_ = &hud;
    HudHost::_pin(*this, 0.0f, 1.0f, LEFT, -ABOVE_BOTTOM, WIDTH, HEIGHT);
    auto* lines = make_child<engine::VBoxContainer>("Lines");
    lines->set_anchors_preset(engine::LayoutPreset::FullRect);
    lines->set_mouse_filter(engine::MouseFilter::Ignore);
    lines->set_separation(2.0f);  // keeps the title's descenders clear of the next line's box
    title = hud._label(*lines, TITLE_SIZE, TITLE_TEXT);
    next = hud._label(*lines, NEXT_SIZE, NEXT_TEXT);
    refresh();
    if (I18n* i18n = I18n::get())
        i18n->language_changed.connect(this, [this](const std::string&) { refresh(); });
}

StageProgress* LifeStageLine::progress() const {
    return dynamic_cast<StageProgress*>(component.get());
}

void LifeStageLine::process(double) {
    if (!hud_ || component) return;
    if (found_) {  // the component went away: empty lines until another is found
        found_ = false;
        refresh();
    }
    // Until found: ask player 1's pet for its life stages.
    const PetPawn* pet = hud_->pawn.get();
    engine::Node* found = pet ? pet->get_component("life_stage") : nullptr;
    auto* stages = dynamic_cast<StageProgress*>(found);
    if (!stages) return;
    component = found;
    found_ = true;
    stages->progress_signal().connect(this, [this] { refresh(); });
    stages->stage_signal().connect(this, [this](const std::string&) { refresh(); });
    refresh();
}

void LifeStageLine::refresh() {
    if (!title || !next) return;
    const StageProgress* stages = progress();
    if (!stages || stages->stage_count() <= 0) {
        title->set_text("");
        next->set_text("");
        return;
    }
    const std::vector<StageProgress::Milestone> list = stages->milestones();
    std::string line = tr(stages->current_stage_name());
    if (!list.empty()) {
        const auto done = std::count_if(list.begin(), list.end(),
                                        [](const StageProgress::Milestone& m) { return m.done; });
        line += "  " + engine::format("%d/%d", {int(done), int(list.size())});
    }
    title->set_text(line);
    auto open = std::find_if(list.begin(), list.end(),
                             [](const StageProgress::Milestone& m) { return !m.done; });
    next->set_text(open == list.end()
                       ? ""
                       : trf("next: %s", {tr(open->text.empty() ? open->id : open->text)}));
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::LifeStageLine);
