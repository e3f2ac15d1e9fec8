// The board menu and the wardrobe menu on the HUD: the board's first moments ignore the bite
// that opened it, the selection skips headings and stays on what was bought, the dares column
// lists seven; the wardrobe window fits a screen made low by big text; the bone-price gauge
// draws what the player has.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/canvas.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_server.h"
#include "game/bulletin_board/bone_pips.h"
#include "game/pause_menu/draw_probe.h"
#include "game/pause_menu/settings.h"
#include "game/systems/bulletin_board.h"
#include "game/systems/wardrobe.h"
#include "game/ui/widgets/board_menu.h"
#include "game/ui/widgets/wardrobe_menu.h"
#include "game/wardrobe/wardrobe_station.h"
#include "hud_fixture.h"

using namespace grivvy;

namespace {

struct MenuWidgetsTest : HudFixture {
    BulletinBoard& shop() {
        return *dynamic_cast<BulletinBoard*>(tree->first_node_in_group("bulletin_board"));
    }
    BoardMenu& board_menu() {
        auto* m = dynamic_cast<BoardMenu*>(hud->root->find_child("BoardMenu"));
        EXPECT_NE(m, nullptr);
        return *m;
    }
    WardrobeMenu& wardrobe_menu() {
        auto* m = dynamic_cast<WardrobeMenu*>(hud->root->find_child("WardrobeMenu"));
        EXPECT_NE(m, nullptr);
        return *m;
    }
    void press(const char* action) { tap(pet()->act(action)); }
    /// The texts of a row of the board's list (a heading, or an entry's labels).
    static std::string row_text(const engine::Node* row) {
        std::string out = text_of(row);
        for (const auto& c : row->children()) out.append("|").append(text_of(c.get()));
        return out;
    }
};

/// The gauge drawn straight into a draw list.
struct PipsProbe : BonePips {
    using BonePips::BonePips;
    engine::DrawList drawn() {
        engine::DrawList list;
        engine::Canvas canvas(list);
        draw(canvas);
        return list;
    }
};

}  // namespace

TEST_F(MenuWidgetsTest, TheBoardMenuBuysWhatIsSelectedAfterItsFirstMoments) {
    start_hud();
    quiet_yard();
    BoardMenu& menu = board_menu();
    EXPECT_FALSE(menu.visible());
    game().add_bones(100);
    shop().open_menu(pet());
    tree->step();
    EXPECT_TRUE(menu.visible());
    // The first buyable row is selected: the second chew tier, below its heading and tier 0.
    ASSERT_GE(menu.selected, 0);
    EXPECT_EQ(menu.rows[size_t(menu.selected)].id, "strong_jaws");
    press("bite");  // still within 0.3 s of opening
    EXPECT_EQ(shop().state.chew, 0);
    run_for(0.3);
    // Paused, the menu stops: a bite buys nothing until the game goes on.
    tree->set_paused(true);
    press("bite");
    EXPECT_EQ(shop().state.chew, 0);
    tree->set_paused(false);
    press("bite");
    EXPECT_EQ(shop().state.chew, 1);
    EXPECT_EQ(menu.rows[size_t(menu.selected)].name, "Strong Jaws") << "the cursor stays";
    bool yours = false;
    for (const auto& row : menu._rows->children())
        yours = yours || row_text(row.get()).find("> Strong Jaws|Yours!") != std::string::npos;
    EXPECT_TRUE(yours);

    // Up from the first entry skips the heading and wraps to the last row.
    menu.selected = 1;
    press("move_forward");
    EXPECT_EQ(menu.selected, int(menu.rows.size()) - 1);
    press("move_back");
    EXPECT_EQ(menu.selected, 1) << "down from the last row wraps past the heading";

    press("bark");
    EXPECT_FALSE(menu.visible());
    EXPECT_FALSE(shop().menu_pawn);
}

TEST_F(MenuWidgetsTest, TheDaresColumnListsSevenAndCountsTheRest) {
    std::string dares = R"({"dares": [)";
    for (int i = 0; i < 9; ++i) {
        const std::string n = std::to_string(i);
        dares.append(i ? "," : "").append(R"({"id": "d)").append(n);
        dares.append(R"(", "event": "e)").append(n).append(R"(", "count": 2, "name": "D)");
        dares.append(n).append("\"}");
    }
    dares += "]}";
    user_file("mods/test/dares.json", dares);
    start_hud();
    // Every shipped dare done, so only the nine open ones of the mod are left.
    for (const std::string& id : reg().dare_order)
        if (id[0] != 'd' || id.size() != 2) game().dares_done.add(id);
    shop().open_menu(pet());
    tree->step();
    BoardMenu& menu = board_menu();
    EXPECT_EQ(menu._dares->child_count(), BoardMenu::MAX_DARES);
    EXPECT_EQ(menu._dare_more->text(), "+2 more");
}

TEST_F(MenuWidgetsTest, TheWardrobeWindowFitsALowScreenAndKeepsTheCursorInView) {
    start_hud();
    quiet_yard();
    // Big text: the 720 px screen becomes 576 virtual px high.
    engine::UiServer::of(*tree).set_content_scale_factor(settings::BIG_TEXT_SCALE);
    tree->step();
    ASSERT_FLOAT_EQ(engine::UiServer::of(*tree).virtual_size().y, 576.0f);
    auto* w = dynamic_cast<Wardrobe*>(game().meta_node("wardrobe"));
    ASSERT_NE(w, nullptr);
    WardrobeMenu& menu = wardrobe_menu();
    w->cursor = int(w->order().size()) - 1;
    w->open_menu(pet());
    tree->step();
    ASSERT_TRUE(menu.visible());
    engine::UiServer::of(*tree).update_layout();
    const engine::Rect2 r = menu.global_rect();
    EXPECT_GE(r.position.y, 0.0f);
    EXPECT_LE(r.position.y + r.size.y, 576.0f);
    EXPECT_LE(r.size.y, WardrobeMenu::HEIGHT);
    // The selected (last) row is among the rows shown.
    bool cursor_shown = false;
    for (const auto& row : menu._list->children())
        if (!row->children().empty() && text_of(row->child(0)).rfind("> ", 0) == 0)
            cursor_shown = true;
    EXPECT_TRUE(cursor_shown);
    // On the usual screen the whole 640 px window shows.
    w->close_menu();
    engine::UiServer::of(*tree).set_content_scale_factor(1.0f);
    tree->step();
    w->open_menu(pet());
    tree->step();
    EXPECT_FLOAT_EQ(menu.window_height(), WardrobeMenu::HEIGHT);
}

TEST_F(MenuWidgetsTest, TheWardrobeMenuShowsWhatThisPlayerHas) {
    start_hud();
    quiet_yard();
    auto* w = dynamic_cast<Wardrobe*>(game().meta_node("wardrobe"));
    ASSERT_NE(w, nullptr);
    game().add_bones(4);
    w->activate(*pet(), "party_hat");  // bought and worn: 1 bone left
    w->cursor = 1;
    w->open_menu(pet());
    tree->step();
    WardrobeMenu& menu = wardrobe_menu();
    EXPECT_EQ(text_of(menu._title.get()), "Wardrobe  (P1)");
    EXPECT_EQ(text_of(menu._bones.get()), "Bones: 1");
    // Row 0 worn, row 1 selected and short of bones, row 2 short but not selected.
    auto texts = [&](int i) {
        std::string out;
        for (const auto& c : menu._list->child(i)->children()) out += text_of(c.get()) + "|";
        return out;
    };
    EXPECT_NE(texts(0).find("Wearing!"), std::string::npos);
    EXPECT_NE(texts(1).find("more to go"), std::string::npos);
    EXPECT_EQ(texts(2).find("more to go"), std::string::npos);
    EXPECT_NE(menu._list->child(2)->find_child("BonePips"), nullptr);
    EXPECT_EQ(WardrobeMenu::slot_name("coat"), "Fur color");
}

TEST(BonePipsDrawing, GoldForWhatThePlayerHas) {
    struct Case {
        int price, have;
        int gold, empty;  // bones of each colour along the middle
        float width;
    };
    const Case cases[] = {{5, 3, 3, 2, 105.0f}, {3, 9, 3, 0, 63.0f}, {0, 5, 0, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        PipsProbe pips(c.price, c.have);
        EXPECT_FLOAT_EQ(pips.combined_minimum_size().x, c.width);
        pips.set_size({c.width, BonePips::HEIGHT});
        const engine::DrawList list = pips.drawn();
        int gold = 0, empty = 0;
        for (int i = 0; i < c.price; ++i) {
            auto col = colour_at(list, {float(i) * 21.0f + 9.0f, BonePips::HEIGHT * 0.5f});
            gold += col && same_colour(*col, BonePips::GOLD);
            empty += col && same_colour(*col, BonePips::EMPTY);
        }
        EXPECT_EQ(gold, c.gold);
        EXPECT_EQ(empty, c.empty);
    }
    // Above ten bones: a bar, full when the player has more than the price.
    PipsProbe bar(12, 30);
    EXPECT_FLOAT_EQ(bar.combined_minimum_size().x, BonePips::BAR_W);
    bar.set_size({BonePips::BAR_W, BonePips::HEIGHT});
    const engine::DrawList list = bar.drawn();
    for (float x : {20.0f, 80.0f, 140.0f}) {
        auto col = colour_at(list, {x, BonePips::HEIGHT * 0.5f});
        EXPECT_TRUE(col && same_colour(*col, BonePips::GOLD)) << x;
    }
}
