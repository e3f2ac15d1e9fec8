/*
 * Builds one player's pane and then refreshes it from the pet's components. PaneHud::build fixes
 * the layout from the player count and the merged and touch flags, and keeps references to the
 * nodes it makes. PaneHud::update polls the pet and writes texts, values and visibility; it moves
 * nodes only in a merged view, where the stack counter passes from pane to pane. The merged flag
 * given to update has to match the one used for building, since the split layout is never restored
 * there.
 */
#include "game/ui/player_pane.h"

#include <algorithm>

#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "game/components/build_mode.h"
#include "game/components/mouth_carry.h"
#include "game/components/needs.h"
#include "game/core/hooks.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/hud_widget.h"
#include "game/ui/need_icon.h"
#include "game/ui/prompts.h"

namespace grivvy {

using engine::Color;

namespace {

const Color SNIFF_YELLOW = Color::hex("#ffe27a");
constexpr int HINT_SIZE = 22, SNIFF_SIZE = 24, TAG_SIZE = 18;
constexpr float HINT_WIDTH = 800.0f, TOUCH_HINT_WIDTH = 700.0f;  // px
constexpr float TOUCH_HINT_TOP = 60.0f, TOUCH_HINT_RIGHT = 100.0f;
constexpr float MERGED_HINT_HEIGHT = 34.0f;
constexpr float CHARGE_UNDER_HINT = 32.0f, MERGED_CHARGE_HEIGHT = 6.0f;
constexpr glm::vec2 SOLO_CHARGE{240.0f, 18.0f}, SPLIT_CHARGE{200.0f, 14.0f};
constexpr float SOLO_CHARGE_Y = 70.0f, SPLIT_CHARGE_BELOW = 68.0f;
constexpr float SPLIT_MARGIN = 20.0f, SPLIT_HINT_HEIGHT = 60.0f, SNIFF_ABOVE_HINT = 40.0f;
constexpr float SNIFF_TOP = 96.0f, SNIFF_LINE = 32.0f;
constexpr float ROW_LEFT = 16.0f, ROW_BOTTOM = 44.0f, ROW_STEP = 28.0f;
constexpr glm::vec2 PANE_WAG{110.0f, 14.0f}, PANE_ICON{28.0f, 28.0f};

engine::StyleBoxFlat bar_box(Color color) {
    engine::StyleBoxFlat box = engine::StyleBoxFlat::filled(color, 4.0f);
    box.set_content_margin_all(0.0f);
    return box;
}

engine::ProgressBar* make_bar(engine::Control& parent, Color fill) {
    auto* bar = parent.make_child<engine::ProgressBar>();
    bar->set_min(0.0);
    bar->set_max(1.0);
    bar->set_step(0.0);
    bar->set_show_percentage(false);
    bar->set_background_style(bar_box({0.0f, 0.0f, 0.0f, 0.55f}));
    bar->set_fill_style(bar_box(fill));
    bar->set_mouse_filter(engine::MouseFilter::Ignore);
    return bar;
}

void set_rect(engine::Control& c, glm::vec4 anchors, glm::vec4 offsets) {
    c.set_anchors(anchors.x, anchors.y, anchors.z, anchors.w);
    c.set_offsets(offsets.x, offsets.y, offsets.z, offsets.w);
}

/// The context hint: the bite's, getting up from a flop, or the build keys (build mode wins).
std::string hint_of(const PetPawn& pet) {
    const int i = pet.player_index;
    // Each later source overwrites the earlier one, so the order of the tests below is the
    // priority: a flopped pet loses its bite hint.
    std::string hint;
    if (const auto* bite = pet.get_component_as<Bite>("bite")) hint = bite->context_hint();
    if (const auto* play_dead = pet.get_component_as<PlayDeadHooks>("play_dead");
        play_dead && play_dead->ragdoll())
        hint = trf("Move or %s jump to get up!", {Prompts::tag("jump", i)});
    if (pet.build_mode) hint = BuildMode::hint(i);
    return hint;
}

/// The largest charge of the pet's bark and pounce (0 without them).
float charge_of(const PetPawn& pet) {
    float c = 0.0f;
    for (const char* verb : {"bark", "pounce"})
        if (const auto* meter = pet.get_component_as<ChargeMeter>(verb))
            c = std::max(c, meter->charge_ratio());
    // Starting from 0 drops negative ratios, and the clamp keeps a ratio above 1 within the bar's
    // range. A result of exactly 0 is what hides the bar in update.
    return std::clamp(c, 0.0f, 1.0f);
}

}  // namespace

glm::vec4 PaneHud::cell(int index, int n, bool merged) {
    // Two players sit side by side; three or four fill a 2 by 2 grid row by row. Index 2 of 3 gets
    // column 0, row 1, so (0, 0.5, 0.5, 1), and the fourth cell stays free. A merged view gives
    // every index the whole screen, (0, 0, 1, 1).
    const int columns = (n <= 1 || merged) ? 1 : 2;
    const int rows = (n <= 2 || merged) ? 1 : 2;
    const int col = index % columns;
    const int row = (index < columns || merged) ? 0 : 1;
    return {float(col) / columns, float(row) / rows, float(col + 1) / columns,
            float(row + 1) / rows};
}

float PaneHud::lift(int index, int n) {
    const int columns = n <= 1 ? 1 : 2;
    const int rows = n <= 2 ? 1 : 2;
    // Only a pane in both the last column and the last row gets the larger lift: index 1 of 2, or
    // index 3 of 4. With three players that cell is empty, so all three use LIFT.
    const bool last_column = index % columns == columns - 1;
    const bool last_row = (index < columns ? 0 : 1) == rows - 1;
    return last_column && last_row ? LIFT_CORNER : LIFT;
}

PaneHud PaneHud::build(engine::Control& root, PetPawn* pet, int index, int n, bool merged,
                       bool touch) {
    PaneHud p;
    p.pawn = pet;
    p.index = index;
    const bool solo = n <= 1 || merged;
    const Color color = HudHost::player_color(index);
    auto* pane = root.make_child<engine::Control>("Pane");
    pane->set_mouse_filter(engine::MouseFilter::Ignore);
    set_rect(*pane, cell(index, n, merged), {0.0f, 0.0f, 0.0f, 0.0f});
    root.move_child(pane, 0);
    p.pane = pane;

    // The hint and the charge bar under it.
    engine::Label* hint = HudHost::_label(*pane, HINT_SIZE, merged ? color : engine::colors::WHITE);
    hint->set_autowrap(true);
    hint->set_horizontal_alignment(engine::HAlign::Center);
    p.hint = hint;
    engine::ProgressBar* charge = make_bar(*pane, merged ? color : Color::hex("#ffd27a"));
    charge->hide();
    p.charge = charge;
    // Used by the split layout alone; the solo branches place their parts with fixed distances.
    const float up = lift(index, n);
    if (solo && touch) {
        // Spans from 600 px left of the centre to 100 px right of it, which leaves the rest of the
        // right side free.
        HudHost::_pin(*hint, 0.5f, 1.0f, TOUCH_HINT_RIGHT - TOUCH_HINT_WIDTH, -TOUCH_HINT_TOP,
                      TOUCH_HINT_WIDTH, 0.0f);
    } else if (solo) {
        HudHost::_pin(*hint, 0.5f, 1.0f, -HINT_WIDTH / 2, -MERGED_HINT_Y, HINT_WIDTH, 0.0f);
    } else {
        // Bottom alignment keeps a short hint next to its charge bar. With a lift of 130 the
        // hint's box runs from 130 to 70 px above the pane's bottom and the bar starts at 62, 8 px
        // below the box.
        hint->set_vertical_alignment(engine::VAlign::Bottom);
        set_rect(*hint, {0.0f, 1.0f, 1.0f, 1.0f},
                 {SPLIT_MARGIN, -up, -SPLIT_MARGIN, -up + SPLIT_HINT_HEIGHT});
    }
    if (solo)
        HudHost::_pin(*charge, 0.5f, 1.0f, -SOLO_CHARGE.x / 2, -SOLO_CHARGE_Y, SOLO_CHARGE.x,
                      SOLO_CHARGE.y);
    else
        HudHost::_pin(*charge, 0.5f, 1.0f, -SPLIT_CHARGE.x / 2, -(up - SPLIT_CHARGE_BELOW),
                      SPLIT_CHARGE.x, SPLIT_CHARGE.y);

    // The sniff banner: one line per player at the top of a shared view, above the hint in a
    // split one.
    std::string banner = tr("~ SNIFF MODE ~");
    if (merged) banner = trf("P%d", {index + 1}) + "  " + banner;
    engine::Label* sniff = HudHost::_label(*pane, SNIFF_SIZE, merged ? color : SNIFF_YELLOW);
    sniff->set_text(banner);
    sniff->set_horizontal_alignment(engine::HAlign::Center);
    // Merged panes all cover the same screen, so the index sets the line: player index 2 gets 96 +
    // 64 = 160 px from the top.
    if (solo)
        set_rect(*sniff, {0.0f, 0.0f, 1.0f, 0.0f},
                 {0.0f, SNIFF_TOP + (merged ? SNIFF_LINE * float(index) : 0.0f), 0.0f, 0.0f});
    else
        set_rect(*sniff, {0.0f, 1.0f, 1.0f, 1.0f},
                 {SPLIT_MARGIN, -up - SNIFF_ABOVE_HINT, -SPLIT_MARGIN, -up - SNIFF_ABOVE_HINT});
    sniff->hide();
    p.sniff = sniff;

    // The tag, the wag bar and the need icon, with two or more players.
    auto* row = pane->make_child<engine::HBoxContainer>("Row");
    row->set_mouse_filter(engine::MouseFilter::Ignore);
    row->set_separation(8.0f);
    // Merged rows climb from the bottom by index, 44 px up for index 0 and 72 for index 1; split
    // panes need no step because each has its own corner.
    HudHost::_pin(*row, 0.0f, 1.0f, ROW_LEFT,
                  -ROW_BOTTOM - (merged ? ROW_STEP * float(index) : 0.0f), 0.0f, 0.0f);
    engine::Label* tag = HudHost::_label(*row, TAG_SIZE, color);
    tag->set_text(trf("P%d", {index + 1}));
    tag->set_v_size_flags(engine::size_flags::SHRINK_CENTER);
    p.tag = tag;
    engine::ProgressBar* wag = make_wag_bar(*row, PANE_WAG);
    wag->set_v_size_flags(engine::size_flags::SHRINK_CENTER);
    p.wag = wag;
    auto* need = row->make_child<NeedIcon>();
    need->set_custom_minimum_size(PANE_ICON);
    p.need = need;
    // Hiding the row also makes update skip the wag bar and need icon, as it tests the bar's
    // visibility in the tree.
    row->set_visible(n > 1);
    return p;
}

void PaneHud::update(bool merged, int& stack) {
    PetPawn* pet = pawn.get();
    // A pane whose pet is gone is left as it stands and takes no line of the stack.
    if (!pet) return;
    engine::Label* h = hint.get();
    engine::ProgressBar* bar = charge.get();
    if (!h || !bar) return;
    // The hint and the charge.
    const std::string text = hint_of(*pet);
    const float c = charge_of(*pet);
    bar->set_value(c);
    bar->set_visible(c > 0.0f);
    if (merged) {
        if (!text.empty() || c > 0.0f) {
            // Lines go to the panes that have something to show, not by index: if only indices 1
            // and 3 do, they get -110 and -150. The caller has to start the counter at 0 each
            // frame, or the lines climb.
            const float y = -MERGED_HINT_Y - MERGED_HINT_STEP * float(stack);
            // The offsets are written only when the line has moved. Comparing floats exactly works
            // because both sides come from the same constants and a whole count.
            if (h->offset(engine::Side::Top) != y ||
                bar->offset(engine::Side::Top) != y + CHARGE_UNDER_HINT) {
                h->set_offset(engine::Side::Top, y);
                h->set_offset(engine::Side::Bottom, y + MERGED_HINT_HEIGHT);
                bar->set_offset(engine::Side::Top, y + CHARGE_UNDER_HINT);
                bar->set_offset(engine::Side::Bottom, y + CHARGE_UNDER_HINT + MERGED_CHARGE_HEIGHT);
            }
            stack += 1;
            const std::string who = trf("P%d", {index + 1});
            // A charge without a hint still shows the player's tag, so the bar above the shared
            // bottom edge can be told apart from the others.
            h->set_text(text.empty() ? who : who + "  " + text);
        } else {
            h->set_text("");
        }
    } else {
        h->set_text(text);
    }
    // The sniff banner.
    if (engine::Label* s = sniff.get()) {
        const auto* nose = pet->get_component_as<SniffMode>("sniff");
        // A pet without the component counts as not sniffing, which hides the banner.
        s->set_visible(nose && nose->sniff_active());
    }
    // The pane's own wag bar and need icon, shown with two or more players.
    engine::ProgressBar* w = wag.get();
    const auto* needs = pet->get_component_as<Needs>("needs");
    if (!w || !w->is_visible_in_tree() || !needs) return;
    show_wag(*w, needs->tail_wag());
    if (NeedIcon* icon = need.get()) feed_need_icon(*icon, *needs);
}

engine::ProgressBar* make_wag_bar(engine::Control& parent, glm::vec2 size) {
    engine::ProgressBar* bar = make_bar(parent, Color::from_hsv(0.0f, 0.6f, 1.0f));
    bar->set_custom_minimum_size(size);
    bar->set_value(0.0);
    return bar;
}

void show_wag(engine::ProgressBar& bar, float value) {
    const float v = std::clamp(value, 0.0f, 1.0f);
    bar.set_value(v);
    engine::StyleBoxFlat fill = bar.fill_style();
    // The hue follows the value: 0 is red, 0.5 gives 0.165, a yellow, and 1 gives 0.33, green.
    fill.bg_color = Color::from_hsv(0.33f * v, 0.6f, 1.0f);
    // The fill is a modified copy, set again only if its colour differs, so calling this every
    // frame with a steady value leaves the bar's style alone.
    if (!(fill == bar.fill_style())) bar.set_fill_style(fill);
}

void feed_need_icon(NeedIcon& icon, const Needs& needs) {
    const std::string k = needs.urgent();
    if (k.empty()) {
        icon.set_state("", 0.0f, false);
        return;
    }
    std::string kind = needs.icon_for(k);
    // An empty kind would hide the icon in set_state. "dot" matches no named glyph, so a need
    // without an icon falls through to the plain pink circle.
    if (kind.empty()) kind = "dot";
    icon.set_state(kind, needs.urgency(k), needs.station_near(k));
}

}  // namespace grivvy
