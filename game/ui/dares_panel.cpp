/*
 * Draws the dares list from two shared sources, the Registry's dare records and order and the
 * Game's counts and finished dares, and keeps no copy of either. The constructor lays out the
 * title, count, row box and bottom line once. After that rebuild() empties and refills the rows
 * and resets the texts, so it has to run again whenever progress, language or the full flag
 * changes. The order of the open rows comes from open_dares(), which compares dares through
 * state_of().
 */
#include "game/ui/dares_panel.h"

#include <algorithm>
#include <climits>

#include "engine/core/tween.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/ui/label.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/ui/hud_widget.h"
#include "game/ui/prompts.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;

namespace {

const Color TITLE_GOLD = Color::hex("#ffd700");
const Color DONE_GREEN = Color::hex("#9be37a");
const Color MORE_GREY{0.85f, 0.85f, 0.85f, 1.0f};
constexpr int TITLE_SIZE = 22, ROW_SIZE = 18, MORE_SIZE = 16;
constexpr float PULSE_SCALE = 1.5f;
constexpr double PULSE_UP = 0.15, PULSE_DOWN = 0.3;  // s

// The goal starts at 1, not 0, because open_dares() divides by it, also for an id that has no
// record.
struct DareState {
    int count = 0;
    int goal = 1;
};

// Progress of one dare. A missing Registry, Game, record or count leaves the defaults, so an
// untouched dare reads as 0 of its goal.
DareState state_of(const std::string& id) {
    DareState s;
    const Registry* reg = Registry::get();
    const Game* game = Game::get();
    if (reg)
        if (const Json* dare = reg->dares.find(id))
            s.goal = ej::count(*dare, "count", 1, 1, INT_MAX);
    if (game)
        if (auto it = game->dare_counts.find(id); it != game->dare_counts.end())
            s.count = it->second;
    return s;
}

// Without a record or a name in it, the id itself goes through translation, so a row still has
// some text.
std::string dare_name(const std::string& id) {
    const Registry* reg = Registry::get();
    const Json* dare = reg ? reg->dares.find(id) : nullptr;
    return tr(dare ? ej::text(*dare, "name", id) : id);
}

engine::StyleBoxFlat panel_style() {
    engine::StyleBoxFlat box = engine::StyleBoxFlat::filled({0.05f, 0.07f, 0.1f, 0.55f}, 12.0f);
    box.set_content_margin_all(12.0f);
    return box;
}

}  // namespace

DaresPanel::DaresPanel() : engine::PanelContainer("DaresPanel") {
    set_style(panel_style());
    set_mouse_filter(engine::MouseFilter::Ignore);
    auto* column = make_child<engine::VBoxContainer>("Column");
    column->set_mouse_filter(engine::MouseFilter::Ignore);
    auto* header = column->make_child<engine::HBoxContainer>("Header");
    header->set_mouse_filter(engine::MouseFilter::Ignore);
    title = HudHost::_label(*header, TITLE_SIZE, TITLE_GOLD);
    title->set_h_size_flags(engine::size_flags::EXPAND_FILL);
    count = HudHost::_label(*header, TITLE_SIZE, engine::colors::WHITE);
    rows_ = column->make_child<engine::VBoxContainer>("Rows");
    rows_->set_mouse_filter(engine::MouseFilter::Ignore);
    more = HudHost::_label(*column, MORE_SIZE, MORE_GREY);
}

std::vector<std::string> DaresPanel::open_dares() {
    std::vector<std::string> open;
    const Registry* reg = Registry::get();
    const Game* game = Game::get();
    if (!reg) return open;
    for (const std::string& id : reg->dare_order)
        if (!game || !game->dares_done.contains(id)) open.push_back(id);
    // Sorts by the share done, so 2 of 3 (0.67) comes before 1 of 2 (0.5) and 0 of 1. The cast to
    // double matters, as whole-number division would make all three 0. The sort must be stable to
    // keep equal shares in dare order.
    std::stable_sort(open.begin(), open.end(), [](const std::string& a, const std::string& b) {
        DareState sa = state_of(a), sb = state_of(b);
        return double(sa.count) / sa.goal > double(sb.count) / sb.goal;
    });
    return open;
}

void DaresPanel::rebuild(bool full) {
    const Registry* reg = Registry::get();
    const int total = reg ? static_cast<int>(reg->dare_order.size()) : 0;
    // The open dares, nearest to done first.
    const std::vector<std::string> open = open_dares();
    const int n_open = static_cast<int>(open.size());
    // The title and the done count.
    title->set_text(tr("DOGGY DARES"));
    // Done is what is left after the open ones: with 10 dares and 7 open it reads "3/10". A
    // finished id that is not in the dare order is therefore not counted.
    count->set_text(engine::format("%d/%d", {total - n_open, total}));
    // The open rows: all of them while full, else the first few.
    while (rows_->child_count() > 0) rows_->remove_child(rows_->child(0));
    // With 7 open dares, the closed panel shows 3 and the line below says "+4 more"; while full,
    // shown equals n_open and that line is not needed.
    const int shown = full ? n_open : std::min(n_open, DARES_SHOWN);
    for (int i = 0; i < shown; ++i) {
        const DareState s = state_of(open[size_t(i)]);
        // A dare with a goal of 1 passes an empty progress text, which makes add_row() leave out
        // the second label.
        add_row("•  " + dare_name(open[size_t(i)]),
                s.goal > 1 ? engine::format("%d/%d", {s.count, s.goal}) : "",
                engine::colors::WHITE);
    }
    // The done rows, while full, in dare order.
    if (full && reg)
        for (const std::string& id : reg->dare_order)
            if (std::find(open.begin(), open.end(), id) == open.end())
                add_row("✓  " + dare_name(id), "", DONE_GREEN);
    // The line under the rows.
    if (n_open == 0) {
        more->set_text(tr("All done! Great job!"));
        more->show();
    } else if (shown < n_open) {
        more->set_text(trf("+%d more", {n_open - shown}) + "   " + Prompts::tag("help", 0));
        more->show();
    } else {
        more->hide();
    }
}

int DaresPanel::rows_shown() const { return rows_ ? rows_->child_count() : 0; }

void DaresPanel::pulse_count() {
    engine::Label* label = count.get();
    if (!label) return;
    // Stops a pulse still running, as two tweens would otherwise both write the label's scale.
    if (pulse_) pulse_->kill();
    // The pivot goes to the middle so that the label swells in place. It is worked out for each
    // pulse because the text, and so the size, can change.
    label->set_pivot_offset(label->size() * 0.5f);
    // The tween's callbacks hold this Ref instead of the raw pointer and test it on each use, so
    // they do nothing once the label is gone.
    engine::Ref<engine::Label> ref = label;
    auto set = [ref](glm::vec2 s) {
        if (engine::Label* l = ref.get()) l->set_scale(s);
    };
    auto get = [ref] { return ref ? ref->scale() : glm::vec2(1.0f); };
    pulse_ = label->create_tween();
    pulse_->tween_property<glm::vec2>(get, set, glm::vec2(PULSE_SCALE), PULSE_UP);
    pulse_->tween_property<glm::vec2>(get, set, glm::vec2(1.0f), PULSE_DOWN);
}

void DaresPanel::add_row(const std::string& text, const std::string& progress, Color color) {
    auto* row = rows_->make_child<engine::HBoxContainer>("Row");
    row->set_mouse_filter(engine::MouseFilter::Ignore);
    engine::Label* name = HudHost::_label(*row, ROW_SIZE, color);
    name->set_text(text);
    name->set_autowrap(true);
    // The name takes the spare width, which pushes the progress label to the right edge.
    name->set_h_size_flags(engine::size_flags::EXPAND_FILL);
    if (progress.empty()) return;
    engine::Label* pct = HudHost::_label(*row, ROW_SIZE, color);
    pct->set_text(progress);
    pct->set_horizontal_alignment(engine::HAlign::Right);
}

}  // namespace grivvy
