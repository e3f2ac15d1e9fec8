/*
 * Edits a living pet's species JSON through sliders. build makes a row for each tunable the
 * species holds as a number; a slider's handler writes the new value straight into that JSON and
 * updates the row's label, and print_species dumps the same object. The pet is held by a Ref that
 * the handlers test first, so they do nothing once it is empty.
 */
#include "game/ui/tuning_panel.h"

#include "engine/core/console.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/hud_widget.h"

namespace grivvy {

namespace ej = engine::json;

namespace {

constexpr int TITLE_SIZE = 20, ROW_SIZE = 15;
constexpr float LABEL_WIDTH = 210.0f;  // px
const engine::Color TITLE_GOLD = engine::Color::hex("#ffd700");

std::string row_text(std::string_view key, double value) {
    return engine::format("%s  %.2f", {std::string(key), value});
}

}  // namespace

TuningPanel::TuningPanel() : engine::PanelContainer("TuningPanel") {
    engine::StyleBoxFlat box = engine::StyleBoxFlat::filled({0.05f, 0.07f, 0.1f, 0.8f}, 10.0f);
    box.set_content_margin_all(12.0f);
    set_style(box);
}

// Meant to be called once: each call adds another column and points rows_ at the new rows. Without
// a pet the title shows "?" and no rows appear.
void TuningPanel::build(PetPawn* pet) {
    pet_ = pet;
    auto* column = make_child<engine::VBoxContainer>("Column");
    column->set_separation(6.0f);
    // The title, with the species id.
    const std::string id = pet ? ej::text(pet->species(), "id", "?") : "?";
    HudHost::_label(*column, TITLE_SIZE, TITLE_GOLD)->set_text(trf("FEEL TUNING (%s)", {id}));
    // A row per tunable the copy holds, starting at its value as it is.
    rows_ = column->make_child<engine::VBoxContainer>("Rows");
    if (pet)
        for (const Tunable& row : TUNABLES) {
            const Json& section = ej::object(pet->species(), row.section);
            const Json* value = ej::find(section, row.key);
            if (value && value->is_number()) add_row(*rows_, row, ej::as_num(*value, 0.0));
        }
    // The print button.
    auto* print = column->make_child<engine::Button>(tr("Print JSON to console"), "PrintJson");
    print->set_focus_mode(engine::FocusMode::None);
    print->pressed.connect(this, [this] { print_species(); });
}

std::vector<engine::Control*> TuningPanel::sliders() const {
    std::vector<engine::Control*> out;
    // Before build there are no rows to search, so the list is empty.
    if (!rows_) return out;
    for (const auto& row : rows_->children())
        if (auto* slider = row->find_child("Slider"))
            out.push_back(dynamic_cast<engine::Control*>(slider));
    return out;
}

void TuningPanel::add_row(engine::Control& column, const Tunable& row, double value) {
    auto* line = column.make_child<engine::HBoxContainer>(std::string(row.key));
    engine::Label* label = HudHost::_label(*line, ROW_SIZE, engine::colors::WHITE);
    label->set_custom_minimum_size({LABEL_WIDTH, 0.0f});
    label->set_text(row_text(row.key, value));
    // sliders() finds the slider by this name, so the two must change together.
    auto* slider = line->make_child<engine::HSlider>("Slider");
    slider->set_h_size_flags(engine::size_flags::EXPAND_FILL);
    slider->set_focus_mode(engine::FocusMode::None);
    // Range and step come before the value, so it is fitted to the final range. The label above
    // was given the unfitted number.
    slider->set_min(row.min);
    slider->set_max(row.max);
    slider->set_step(STEP);
    // Only the slider shows the value within its range; the species keeps its own number
    // until the player moves the slider.
    slider->set_value_no_signal(value);
    engine::Ref<engine::Label> shown = label;
    // The handler outlives this call, so it captures a copy of the tunable and a Ref to the label,
    // not references to locals.
    const Tunable tunable = row;
    slider->value_changed.connect(this, [this, shown, tunable](double v) {
        PetPawn* pet = pet_.get();
        if (!pet) return;
        // Looked up again at each move, so no pointer into the JSON is kept between moves.
        Json& section = pet->species()[std::string(tunable.section)];
        if (!section.is_object()) return;
        section[std::string(tunable.key)] = v;
        if (engine::Label* l = shown.get()) l->set_text(row_text(tunable.key, v));
    });
}

void TuningPanel::print_species() const {
    // The replace handler swaps invalid UTF-8 for a substitute character, where the default would
    // throw.
    if (const PetPawn* pet = pet_.get())
        engine::console::print(pet->species().dump(2, ' ', false, Json::error_handler_t::replace));
}

}  // namespace grivvy
