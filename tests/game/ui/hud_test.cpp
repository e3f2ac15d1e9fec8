// The HUD on the shipped yard: the dares panel, the toast column, the first-start help card
// and the help key, the card's rows and chips, language changes, the motive numbers, the need
// icon and the widgets it loads.
#include <algorithm>

#include "engine/core/input_event.h"
#include "engine/io/json.h"
#include "engine/ui/containers.h"
#include "engine/ui/range.h"
#include "engine/ui/ui_server.h"
#include "game/core/i18n.h"
#include "game/ui/dares_panel.h"
#include "game/ui/help_card.h"
#include "game/ui/need_icon.h"
#include "game/ui/toast_column.h"
#include "game/ui/tuning_panel.h"
#include "game/ui/widgets/touch_controls.h"
#include "game/ui/wishes_panel.h"
#include "hud_fixture.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

// ---- fixture widgets, registered in this test program only ----

/// Notes what it saw of the HUD when it was set up.
class ProbeWidget : public engine::Control, public HudWidget {
  public:
    // The HUD creates this widget itself, so the test reads what happened through static members
    // instead of an object. They outlast a single test, and a test that checks the number of
    // set-ups has to zero it first.
    static inline int setups = 0;
    static inline bool saw_pet = false, saw_world = false, saw_panels = false, saw_panes = false;
    // The flags record the HUD as it is at this very moment, which is how the order of building is
    // tested: what is built later still reads as missing here. A host that is not a Hud makes the
    // cast null and leaves the last two flags false.
    void setup(HudHost& h) override {
        ++setups;
        saw_pet = bool(h.pawn);
        saw_world = h.world() != nullptr;
        auto* hud = dynamic_cast<Hud*>(&h);
        saw_panels = hud && hud->dares && hud->tuning;
        saw_panes = hud && !hud->_panes.empty();
    }
};
/// A widget without a set-up hook.
class QuietWidget : public engine::Control {};

}  // namespace

// The path's file name decides the node's name and its place among the widgets: zz_probe becomes
// "ZzProbe" and sorts before zz_quiet.
GRIVVY_PLUGIN_AT("game/ui/widgets/zz_probe.cpp", ProbeWidget);
GRIVVY_PLUGIN_AT("game/ui/widgets/zz_quiet.cpp", QuietWidget);

namespace {

using HudTest = HudFixture;

// Takes the first child of each row, its name label with the bullet or tick; the count, where a
// row has one, is the second child and is left out.
std::vector<std::string> row_texts(const DaresPanel& panel) {
    std::vector<std::string> out;
    for (const auto& row : panel.rows()->children())
        out.push_back(HudFixture::text_of(row->child(0)));
    return out;
}

// Reads the name from the loaded registry, so the expectations follow the data when a dare is
// renamed.
std::string dare_name(const std::string& id) {
    return ej::text(Registry::get()->dares.get(id), "name");
}

}  // namespace

TEST_F(HudTest, DaresPanelListsThreeClosedEveryDareOpenedAndCheersWhenAllAreDone) {
    start_hud();
    const std::vector<std::string>& order = reg().dare_order;
    // Two dares are marked done and three are listed, so at least six are needed for the "+N more"
    // line to have something to count: 6 - 2 - 3 = 1.
    ASSERT_GT(order.size(), 5u);
    const int all = int(order.size());
    game().dares_done.add(order[0]);
    game().dares_done.add(order[1]);
    game().dares_done.add("no_such_dare");  // not counted: no pack defines it
    hud->set_help(false);
    EXPECT_EQ(hud->dare_rows_shown(), 3);
    // The done set holds three ids by now, yet the count says 2, because the unknown one is
    // skipped.
    EXPECT_EQ(hud->_dare_count->text(), engine::format("%d/%d", {2, all}));
    EXPECT_TRUE(hud->_dare_more->visible());
    EXPECT_EQ(hud->_dare_more->text(), engine::format("+%d more   [F1]", {all - 2 - 3}));

    // Opened: the open dares, then the done ones ticked off, without the line under them.
    hud->set_help(true);
    // With everything listed, the open dares fill rows 0 to all - 3 and the two done ones take the
    // last two rows, in the order of the dares.
    const std::vector<std::string> rows = row_texts(*hud->dares);
    ASSERT_EQ(int(rows.size()), all);
    EXPECT_EQ(rows[size_t(all - 2)], "✓  " + dare_name(order[0]));
    EXPECT_EQ(rows[size_t(all - 1)], "✓  " + dare_name(order[1]));
    EXPECT_TRUE(rows[0].starts_with("•  "));
    EXPECT_FALSE(hud->_dare_more->visible());

    // The first two ids are in the set already; adding them again must not upset the check for all
    // done.
    for (const std::string& id : order) game().dares_done.add(id);
    hud->set_help(false);
    EXPECT_EQ(hud->dare_rows_shown(), 0);
    EXPECT_EQ(hud->_dare_more->text(), "All done! Great job!");
}

TEST_F(HudTest, OpenDaresNearestToDoneComeFirstWithTheirCount) {
    start_hud();
    // "splash_three" needs 3 and "dig_treasure" 2 in the shipped data.
    game().dare_counts["dig_treasure"] = 1;  // 1/2
    // Both dares lack just one more event, so only the ratio can order them: 2/3 is about 0.67 and
    // beats 1/2.
    game().dare_counts["splash_three"] = 2;  // 2/3
    game().emit_event("nothing_counts");
    hud->set_help(false);
    const engine::VBoxContainer* rows = hud->dares->rows();
    ASSERT_EQ(rows->child_count(), 3);
    EXPECT_EQ(text_of(rows->child(0)->child(0)), "•  " + dare_name("splash_three"));
    EXPECT_EQ(text_of(rows->child(0)->child(1)), "2/3");
    EXPECT_EQ(text_of(rows->child(1)->child(0)), "•  " + dare_name("dig_treasure"));
    // Equal ratios keep the dares' order; a goal of one shows no count.
    EXPECT_EQ(text_of(rows->child(2)->child(0)), "•  " + dare_name("bark_five"));
    EXPECT_EQ(text_of(rows->child(2)->child(1)), "0/5");
    hud->set_help(true);
    // The closed panel stops at three rows, so the fourth can be looked at only after opening it.
    // Its goal is one, and the row has a single child because no count label is made.
    EXPECT_EQ(text_of(hud->dares->rows()->child(3)->child(0)), "•  " + dare_name("big_bark"));
    EXPECT_EQ(hud->dares->rows()->child(3)->child_count(), 1);
}

TEST_F(HudTest, ToastsCapAtThreeNewestOnTopAndRepeatsMerge) {
    start_hud();
    quiet_yard();
    // Start-up may have left toasts of its own; they would spoil the counts below.
    hud->clear_toasts();
    // Six toasts go in and 5, 4 and 3 remain, with index 0 the newest. An index past the last
    // toast gives an empty text.
    for (int i = 0; i < 6; ++i) game().say(engine::format("toast %d", {i}));
    EXPECT_EQ(hud->toast_count(), 3);
    EXPECT_EQ(hud->toast_text(0), "toast 5");
    EXPECT_EQ(hud->toast_text(2), "toast 3");
    EXPECT_EQ(hud->toast_text(3), "");

    // The same text within 2 s merges; 2.5 s later it makes a second toast.
    hud->clear_toasts();
    game().say("woof");
    game().say("woof");
    EXPECT_EQ(hud->toast_count(), 1);
    EXPECT_EQ(hud->toast_text(0), "woof  x2");
    // 2.5 s lies between the two limits: past the 2 s in which a repeat merges, but short of the 3
    // s a toast lives, so the old one is still there to be counted.
    run_for(2.5);
    game().say("woof");
    EXPECT_EQ(hud->toast_count(), 2);

    // Repeated every second it stays, counting up, until 3 s after the last repeat, fading
    // over its last 0.6 s.
    hud->clear_toasts();
    // The loop lasts 4 s, longer than one toast lives, so the text survives only if each repeat
    // starts its time again. A second has passed since the last repeat when it ends; 1.7 s more
    // makes 2.7 s, leaving 0.3 s of the 0.6 s fade, hence an alpha of 0.5. Another 0.4 s goes past
    // the end at 3 s.
    for (int i = 0; i < 4; ++i) {
        game().say("again");
        run_for(1.0);
    }
    EXPECT_EQ(hud->toast_text(0), "again  x4");
    run_for(1.7);
    // The yard may toast something of its own meanwhile (the weather, a wish): find this one.
    auto again = [&]() -> engine::Label* {
        // A toast that is over can stay among the children until it is really freed, so queued
        // ones are passed over. Only the start of the text is compared because the repeat count
        // follows it.
        for (auto& c : hud->toasts->children())
            if (auto* l = dynamic_cast<engine::Label*>(c.get());
                l && !l->is_queued_for_deletion() && l->text().starts_with("again"))
                return l;
        return nullptr;
    };
    ASSERT_NE(again(), nullptr);
    EXPECT_NEAR(again()->modulate().a, 0.5f, 0.05f);
    run_for(0.4);
    EXPECT_EQ(again(), nullptr);
}

TEST_F(HudTest, FirstStartShowsTheCardForTenSecondsOnce) {
    start_hud();
    EXPECT_TRUE(hud->help->visible());
    EXPECT_FALSE(hud->help_full());
    // The mark is set as soon as the card appears, not when it closes, so a scene reload in the
    // middle of the ten seconds does not show it again.
    EXPECT_TRUE(ej::flag(ej::object(game().extra(), "hud"), "help_seen", false));
    EXPECT_FALSE(engine::io::exists(Game::save_path())) << "remembered, not saved at once";
    // 9.9 s and then 10.1 s in all: the two checks stand on either side of the ten-second limit.
    run_for(9.9);
    EXPECT_TRUE(hud->help->visible());
    run_for(0.2);
    EXPECT_FALSE(hud->help->visible());

    // The next HUD (after a scene reload) remembers it.
    tree->change_scene_to(std::make_unique<Backyard>());
    tree->step();
    // The fixture's hud pointer belongs to the scene that was replaced, so the new HUD is looked
    // up through its group.
    auto* next = dynamic_cast<Hud*>(tree->first_node_in_group("hud"));
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->help->visible());
}

TEST_F(HudTest, HelpKeyDuringTheFirstShowingOpensTheFullCardUntilPressedAgain) {
    start_hud();
    run_for(2.0);
    // The card is already on screen, so the key has to turn the short showing into the full card
    // instead of closing it. The 12 s that follow end 14 s after the start, well past the moment
    // the first showing would have closed by itself.
    tap("help");
    EXPECT_TRUE(hud->help_full());
    EXPECT_EQ(hud->dare_rows_shown(), int(reg().dare_order.size()));
    run_for(12.0);
    EXPECT_TRUE(hud->help->visible()) << "the full card stays";
    tap("help");
    EXPECT_FALSE(hud->help->visible());
    EXPECT_EQ(hud->dare_rows_shown(), 3);
}

TEST_F(HudTest, MalformedHudSectionCountsAsEmpty) {
    // The callback puts a string where an object belongs, before the HUD reads the section. The
    // whole value is then replaced by a fresh object that holds just the mark.
    start_world({}, true, [this] { game().extra()["hud"] = "junk"; });
    auto* h = dynamic_cast<Hud*>(tree->first_node_in_group("hud"));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->help->visible());
    EXPECT_EQ(game().extra()["hud"], Json({{"help_seen", true}}));
}

TEST_F(HudTest, HelpCardRowsFollowTheSpecies) {
    // The dog: every row, the bark row in its own word.
    start_hud();
    // The grid is one flat list with two children to a row: the chip at the even index, whose
    // label is its own first child, and the text at the odd one. That is why the loops start at 1
    // and step by 2.
    const engine::GridContainer& grid = *hud->_help_grid;
    EXPECT_EQ(grid.child_count(), 2 * int(HelpCard::ROWS.size()));
    EXPECT_EQ(text_of(grid.child(0)->child(0)), "WASD");
    EXPECT_EQ(text_of(grid.child(1)), "Move");
    std::vector<std::string> texts;
    for (int i = 1; i < grid.child_count(); i += 2) texts.push_back(text_of(grid.child(i)));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "woof!"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Dig"), texts.end());
}

TEST_F(HudTest, SpeciesWithoutDigOrCallGetsNoDigRowAndAPlainBarkRow) {
    // The mole lists only two verbs and has no bark word of its own. Looking around, pausing and
    // help keep their rows although the species does not name them.
    start_hud({"--species=mole"}, {{"mole", R"({"id": "mole", "verbs": ["move", "bark"]})"}});
    std::vector<std::string> texts;
    const engine::GridContainer& grid = *hud->_help_grid;
    for (int i = 1; i < grid.child_count(); i += 2) texts.push_back(text_of(grid.child(i)));
    EXPECT_EQ(texts, (std::vector<std::string>{"Move", "Look around", "Bark", "Pause", "Help"}));
}

TEST_F(HudTest, ChipsFollowPlayer1sLastDeviceWhileTheHudRuns) {
    start_hud();
    hud->set_help(true);
    // The chip is looked up anew on every call, so no node is held across a change of device that
    // may replace it.
    auto first_chip = [&] { return text_of(hud->_help_grid->child(0)->child(0)); };
    engine::InputEvent pad;
    pad.type = engine::InputType::JoypadButton;
    pad.pressed = true;
    tree->push_input(pad);
    tree->step();
    EXPECT_TRUE(Prompts::p0_pad);
    EXPECT_EQ(first_chip(), "L-stick");
    engine::InputEvent key;
    key.type = engine::InputType::Key;
    key.key = 4;  // A
    key.pressed = true;
    tree->push_input(key);
    tree->step();
    EXPECT_EQ(first_chip(), "WASD");

    // While paused no event reaches the prompts.
    tree->set_paused(true);
    // The key press before this left the flag false, so it would turn true if the pad event got
    // through.
    tree->push_input(pad);
    tree->step();
    EXPECT_FALSE(Prompts::p0_pad);
    tree->set_paused(false);
}

TEST_F(HudTest, LanguageChangeRetranslatesAtOnceButTheTuningPanelKeepsItsTexts) {
    start_hud();
    const std::string tuning_title = text_of(hud->tuning->child(0)->child(0));
    // No frame runs between this call and the checks on the panels, so their labels must change
    // within the call itself. The panes are different: they are rebuilt in the next step and have
    // to be fetched again from the HUD.
    i18n().set_language("pt_BR");
    EXPECT_EQ(hud->_dare_title->text(), "DESAFIOS DO TOTÓ");
    EXPECT_EQ(hud->_wag_label->text(), "Abanômetro");
    EXPECT_EQ(hud->_bones->text(), "Ossos: 0");
    EXPECT_TRUE(hud->wishes->label()->text().starts_with("CACHORRO QUER..."));
    EXPECT_EQ(text_of(hud->_help_grid->child(1)), "Andar");
    EXPECT_EQ(text_of(hud->tuning->child(0)->child(0)), tuning_title);
    tree->step();
    EXPECT_EQ(text_of(hud->_panes[0].sniff.get()), "~ MODO FARO ~") << "panes rebuilt";
    i18n().set_language("en");
}

TEST_F(HudTest, MotiveNumbersShowOnlyWithTheTuningPanel) {
    start_hud();
    EXPECT_FALSE(hud->_motives->visible());
    // Half a point above 50 lets the levels sink a little during the frames the tap takes and
    // still be shown as 50.
    for (const Needs::Motive& m : needs()->motives) needs()->set_level(m.name, 50.5f);
    tap("tune");
    EXPECT_TRUE(hud->tuning->visible());
    ASSERT_TRUE(hud->_motives->visible());
    EXPECT_EQ(hud->_motives->text(), "tummy 50  slurp 50  play 50  snooze 50");
    needs()->napping = true;
    needs()->_nap_t = 5.0f;
    tree->step();
    EXPECT_TRUE(hud->_motives->text().ends_with("   (napping)"));
    tap("tune");
    EXPECT_FALSE(hud->_motives->visible());
    EXPECT_FALSE(hud->tuning->visible());
}

TEST_F(HudTest, NeedIconAndWagBarFollowPlayer1sNeeds) {
    start_hud();
    for (const Needs::Motive& m : needs()->motives) needs()->set_level(m.name, 90.0f);
    tree->step();
    EXPECT_EQ(hud->need_icon_kind(), "");
    EXPECT_NEAR(hud->_wag_bar->value(), 0.9, 0.01);
    // Urgency is not simply the missing part of the bar: at level 10 that would be 0.9, while 0.75
    // is expected.
    needs()->set_level("tummy", 10.0f);
    tree->step();
    EXPECT_EQ(hud->need_icon_kind(), "bone");
    EXPECT_NEAR(hud->_need_icon->urgency, 0.75f, 0.01f);
    EXPECT_FALSE(hud->_need_icon->near);
}

TEST_F(HudTest, UrgentMotiveWithoutAnIconShowsTheDot) {
    // The species brings a motive of its own that starts low at 10. No picture belongs to it, so
    // the icon falls back to the dot.
    start_hud({"--species=itchy"},
              {{"itchy", R"({"id": "itchy", "needs": {"motives": {"itch": {"start": 10}}}})"}});
    tree->step();
    EXPECT_EQ(hud->need_icon_kind(), "dot");
}

TEST_F(HudTest, WidgetsComeAfterThePanelsInFileOrderAndAreSetUpWithTheHud) {
    // The HUDs of earlier tests set up the probe as well, so the count starts afresh.
    ProbeWidget::setups = 0;
    start_hud();
    EXPECT_EQ(ProbeWidget::setups, 1);
    EXPECT_TRUE(ProbeWidget::saw_pet && ProbeWidget::saw_world && ProbeWidget::saw_panels);
    EXPECT_FALSE(ProbeWidget::saw_panes) << "the panes come after the widgets";
    engine::Node* probe = hud->root->find_child("ZzProbe");
    engine::Node* quiet = hud->root->find_child("ZzQuiet");
    ASSERT_TRUE(probe && quiet);
    // A higher index is drawn later and so on top. The panes are made after the widgets, yet they
    // have to end up at index 0.
    EXPECT_GT(probe->index(), hud->tuning->index());
    EXPECT_GT(quiet->index(), probe->index());
    EXPECT_EQ(hud->_panes.at(0).pane->index(), 0) << "the panes are behind everything";
}

TEST_F(HudTest, WishesPanelNamesThePetAndEachWish) {
    start_hud();
    // Assigning the wishes tells nobody, so the signal is sent by hand to make the panel redraw.
    // The id without a definition is shown as it is, with no count, instead of being dropped.
    game().impulses = {{"want_toss", 1}, {"gone_wish", 0}};
    game().impulses_changed.emit();
    const std::string text = hud->wishes->label()->text();
    EXPECT_EQ(text, "DOG WANTS TO...\n•  I want to toss a stick twice!  1/2\n•  gone_wish");
}

TEST_F(HudTest, TouchControlsLeaveTheRightSideToTheirButtons) {
    start_hud({"--touch"});
    ASSERT_TRUE(TouchControls::enabled);
    tree->step();  // the panels fit their content every frame
    // Positions are valid only after a layout, and the layout has to follow the step in which the
    // panels take their new sizes.
    engine::UiServer::of(*tree).update_layout();
    // The dares top-left under the bones line, the wishes right under them, the card top centre.
    const engine::Rect2 dares = hud->dares->global_rect();
    const engine::Rect2 wishes = hud->wishes->global_rect();
    EXPECT_EQ(dares.position, glm::vec2(16.0f, 96.0f));
    EXPECT_FLOAT_EQ(wishes.position.x, 16.0f);
    EXPECT_FLOAT_EQ(wishes.position.y, dares.position.y + dares.size.y + 10.0f);
    const engine::Rect2 card = hud->help->global_rect();
    EXPECT_NEAR(card.position.x + card.size.x / 2, 640.0f, 1.0f);
    // The hint: 700 px wide, 60 px above the bottom, ending 100 px right of the middle.
    const engine::Rect2 hint = hud->_panes.at(0).hint->global_rect();
    EXPECT_FLOAT_EQ(hint.position.y, 720.0f - 60.0f);
    // The middle is at 640, so the right edge is at 640 + 100 = 740 and the 700 px strip starts at
    // 40.
    EXPECT_FLOAT_EQ(hint.position.x + hint.size.x, 740.0f);
}
