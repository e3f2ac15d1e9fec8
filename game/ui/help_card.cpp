/*
 * Fills a grid with button chips and texts for what a pet can do, driven by the ROWS table. The
 * constructor builds the frame and the empty grid; rebuild() then replaces its cells for one
 * species record. The chips depend on the input device and the texts on the language, so the owner
 * has to call rebuild() when either changes. pad_flag records the device the chips were made for.
 */
#include "game/ui/help_card.h"

#include <algorithm>

#include "engine/io/json.h"
#include "engine/ui/label.h"
#include "game/core/i18n.h"
#include "game/ui/hud_widget.h"
#include "game/ui/prompts.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;

namespace {

const Color CHIP_FILL = Color::hex("#fff3c4");
const Color CHIP_INK = Color::hex("#2b2110");
const Color TITLE_GOLD = Color::hex("#ffd700");
constexpr int TITLE_SIZE = 24, CHIP_SIZE = 16, TEXT_SIZE = 18;

bool lists_verb(const Json& species, std::string_view verb) {
    const std::vector<std::string> verbs = ej::texts(species, "verbs");
    return std::find(verbs.begin(), verbs.end(), verb) != verbs.end();
}

}  // namespace

HelpCard::HelpCard() : engine::PanelContainer("HelpCard") {
    engine::StyleBoxFlat box = engine::StyleBoxFlat::filled({0.05f, 0.07f, 0.1f, 0.7f}, 12.0f);
    box.set_content_margin_all(14.0f);
    set_style(box);
    set_mouse_filter(engine::MouseFilter::Ignore);
    auto* column = make_child<engine::VBoxContainer>("Column");
    column->set_mouse_filter(engine::MouseFilter::Ignore);
    column->set_separation(10.0f);
    title_ = HudHost::_label(*column, TITLE_SIZE, TITLE_GOLD);
    grid = column->make_child<engine::GridContainer>("Grid");
    // Each listed row adds two cells, a chip and then its text, so the column count must stay even
    // to keep the pairs together.
    grid->set_columns(4);
    grid->set_h_separation(10.0f);
    grid->set_v_separation(6.0f);
    grid->set_mouse_filter(engine::MouseFilter::Ignore);
}

void HelpCard::rebuild(const Json& species) {
    title_->set_text(tr("How to play"));
    while (grid->child_count() > 0) grid->remove_child(grid->child(0));
    for (const Row& row : ROWS) {
        // An empty verb means the row fits every species. A skipped row adds neither cell, so the
        // rows after it close up without a gap.
        if (!row.verb.empty() && !lists_verb(species, row.verb)) continue;
        std::string text = tr(row.text);
        // The bark row names the species' own call ("woof!") when it has one.
        if (row.action == "bark") {
            // A species without a call keeps the table's "Bark" text.
            const std::string call = ej::text(ej::object(species, "sounds"), "call");
            if (!call.empty()) text = tr(call);
        }
        add_chip(Prompts::chip(row.action, 0));
        add_text(text);
    }
    // Callers compare this with the current device to tell whether the chips are out of date, so
    // it must be set on each rebuild.
    pad_flag = Prompts::uses_pad(0);
}

void HelpCard::add_chip(const std::string& text) {
    auto* chip = grid->make_child<engine::PanelContainer>("Chip");
    engine::StyleBoxFlat box = engine::StyleBoxFlat::filled(CHIP_FILL, 6.0f);
    box.content_margin = {8.0f, 2.0f, 8.0f, 2.0f};
    chip->set_style(box);
    chip->set_mouse_filter(engine::MouseFilter::Ignore);
    chip->set_custom_minimum_size({CHIP_MIN_WIDTH, 0.0f});
    chip->set_h_size_flags(engine::size_flags::FILL);
    auto* label = chip->make_child<engine::Label>(text);
    label->set_font(engine::Font::Bold);
    label->set_font_size(CHIP_SIZE);
    label->set_font_color(CHIP_INK);
    label->set_horizontal_alignment(engine::HAlign::Center);
    label->set_mouse_filter(engine::MouseFilter::Ignore);
}

void HelpCard::add_text(const std::string& text) {
    engine::Label* label = HudHost::_label(*grid, TEXT_SIZE, engine::colors::WHITE);
    label->set_text(text);
    label->set_custom_minimum_size({TEXT_MIN_WIDTH, 0.0f});
}

}  // namespace grivvy
