#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/containers.h"
#include "engine/ui/range.h"
#include "engine/ui/text_edit.h"
#include "ui_fixture.h"

using namespace engine;
using glm::vec2;

namespace {

using Log = std::vector<std::string>;

// A game node that notes the tree's input hooks.
struct Listener : Node {
    Log* log;
    explicit Listener(Log* log) : Node("Listener"), log(log) {}
    void input(const InputEvent&) override { log->push_back("input"); }
    void unhandled_input(const InputEvent&) override { log->push_back("unhandled"); }
};

// A control that notes what it receives and may keep it.
struct Probe : Control {
    Log* log;
    bool keep = false;
    Probe(std::string name, Log* log) : Control(std::move(name)), log(log) {}
    void gui_input(const InputEvent& e) override {
        if (e.type == InputType::MouseButton && e.pressed) log->push_back(name());
        if (keep) accept_event();
    }
};

}  // namespace

struct Dispatch : UiTest {
    Log log;
    Listener* listener = add<Listener>(&log);
    Probe* probe(const std::string& name, Rect2 r, MouseFilter filter, Node* parent = nullptr) {
        auto* p = (parent ? parent : scene)->make_child<Probe>(name, &log);
        p->set_rect(r);
        p->set_mouse_filter(filter);
        return p;
    }
    Log click_at(vec2 at) {
        log.clear();
        click(at, true);
        Log out = log;
        click(at, false);
        return out;
    }
};

TEST_F(Dispatch, ControlsTakeClicksBetweenInputAndUnhandledInput) {
    Probe* back = probe("Back", Rect2(0, 0, 400, 400), MouseFilter::Stop);
    Probe* pass = probe("Pass", Rect2(0, 0, 100, 100), MouseFilter::Pass);
    // Stop: taken, even though the control does not accept it.
    EXPECT_EQ(click_at({300, 300}), (Log{"input", "Back"}));
    // Pass over Stop in a different branch: the topmost gets it, then it goes on (not to
    // "Back", which is no parent), and nothing took it.
    EXPECT_EQ(click_at({50, 50}), (Log{"input", "Pass", "unhandled"}));
    pass->keep = true;
    EXPECT_EQ(click_at({50, 50}), (Log{"input", "Pass"}));
    pass->keep = false;
    // A pass child hands what it leaves to its parent; an ignoring child is skipped over.
    Probe* child = probe("Child", Rect2(10, 10, 20, 20), MouseFilter::Pass, back);
    EXPECT_EQ(click_at({320, 320}), (Log{"input", "Back"}));
    child->set_position({300, 300});
    EXPECT_EQ(click_at({305, 305}), (Log{"input", "Child", "Back"}));
    child->set_mouse_filter(MouseFilter::Ignore);
    EXPECT_EQ(click_at({305, 305}), (Log{"input", "Back"}));
    // Nothing under the pointer: straight to unhandled input, the release too, even over a
    // control (it belongs to whoever took the press).
    log.clear();
    click({900, 600}, true);
    click({300, 300}, false);
    EXPECT_EQ(log, (Log{"input", "unhandled", "input", "unhandled"}));
    // A hidden control gets nothing.
    back->hide();
    pass->hide();
    EXPECT_EQ(click_at({300, 300}), (Log{"input", "unhandled"}));
}

TEST_F(Dispatch, PausedHiddenAndClippedControlsLetClicksThrough) {
    listener->set_process_mode(ProcessMode::Always);
    Probe* hud = probe("Hud", Rect2(0, 0, 400, 400), MouseFilter::Stop);
    Probe* menu = probe("Menu", Rect2(100, 100, 100, 100), MouseFilter::Stop);
    menu->set_process_mode(ProcessMode::Always);
    tree.set_paused(true);
    EXPECT_EQ(click_at({150, 150}), (Log{"input", "Menu"}));
    EXPECT_EQ(click_at({50, 50}), (Log{"input", "unhandled"}));
    tree.set_paused(false);
    EXPECT_EQ(click_at({50, 50}), (Log{"input", "Hud"}));

    // A child outside its clipping parent cannot be hit there.
    hud->set_clip_contents(true);
    probe("Outside", Rect2(350, 350, 100, 100), MouseFilter::Stop, hud);
    EXPECT_EQ(click_at({420, 420}), (Log{"input", "unhandled"}));
    EXPECT_EQ(click_at({380, 380}), (Log{"input", "Outside"}));
}

TEST_F(Dispatch, HigherLayersAndZIndexAreHitFirst) {
    auto* layer = add<CanvasLayer>("Overlay", 5);
    Probe* over = probe("Over", Rect2(0, 0, 100, 100), MouseFilter::Stop, layer);
    Probe* under = probe("Under", Rect2(0, 0, 100, 100), MouseFilter::Stop);
    EXPECT_EQ(click_at({50, 50}), (Log{"input", "Over"}));
    layer->hide();
    EXPECT_EQ(click_at({50, 50}), (Log{"input", "Under"}));
    layer->show();
    layer->set_layer(-1);
    EXPECT_EQ(click_at({50, 50}), (Log{"input", "Under"}));
    // Within a layer, z index beats tree order; moving to the front beats siblings.
    Probe* first = probe("First", Rect2(200, 0, 100, 100), MouseFilter::Stop);
    probe("Second", Rect2(200, 0, 100, 100), MouseFilter::Stop);
    first->set_z_index(1);
    EXPECT_EQ(click_at({250, 50}), (Log{"input", "First"}));
    first->set_z_index(0);
    EXPECT_EQ(click_at({250, 50}), (Log{"input", "Second"}));
    first->move_to_front();
    EXPECT_EQ(click_at({250, 50}), (Log{"input", "First"}));
    (void)over;
    (void)under;
}

TEST_F(Dispatch, ClicksMapThroughScaleAndTurns) {
    ui.set_window_size({2560, 1440});
    Probe* p = probe("Turned", Rect2(600, 300, 100, 20), MouseFilter::Stop);
    p->set_pivot_offset({50, 10});
    p->set_rotation(math::PI / 2);
    // Turned a quarter about its centre (650, 310): now 20 wide and 100 tall.
    EXPECT_EQ(click_at({2 * 650, 2 * 270}), (Log{"input", "Turned"}));
    EXPECT_EQ(click_at({2 * 690, 2 * 310}), (Log{"input", "unhandled"}));
    EXPECT_EQ(ui.control_at({650, 355}), p);
    // A raw window position seen from inside the turned control.
    vec2 local = p->window_to_local({2 * 660, 2 * 260});
    EXPECT_NEAR(local.x, 0, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-3f);
}

using Focus = UiTest;

TEST_F(Focus, MovesByExplicitAndNearestNeighbours) {
    auto* a = add<Button>("A");
    auto* b = add<Button>("B");
    auto* c = add<Button>("C");
    auto* d = add<Button>("D");
    a->set_rect(Rect2(0, 0, 100, 40));
    b->set_rect(Rect2(200, 0, 100, 40));
    c->set_rect(Rect2(0, 100, 100, 40));
    d->set_rect(Rect2(230, 300, 100, 40));
    a->grab_focus();
    ASSERT_TRUE(a->has_focus());
    press_key(ui_keys::RIGHT);
    EXPECT_TRUE(b->has_focus());
    press_key(ui_keys::DOWN);  // C is nearer than D, though D is straight below
    EXPECT_TRUE(c->has_focus());
    press_key(ui_keys::UP);
    EXPECT_TRUE(a->has_focus());
    // An explicit neighbour wins; a hidden one hands on to its own neighbour.
    a->set_focus_neighbor(Side::Bottom, d);
    press_key(ui_keys::DOWN);
    EXPECT_TRUE(d->has_focus());
    a->grab_focus();
    d->set_focus_neighbor(Side::Bottom, c);
    d->hide();
    press_key(ui_keys::DOWN);
    EXPECT_TRUE(c->has_focus());
    d->show();
    // Nothing to the left of C: the focus stays and the event goes on unhandled.
    Log log;
    add<Listener>(&log);
    press_key(ui_keys::LEFT);
    EXPECT_TRUE(c->has_focus());
    EXPECT_EQ(log, (Log{"input", "unhandled", "input", "unhandled"}));

    // Tab walks tree order (wrapping), Shift+Tab back; unfocusable controls are skipped.
    b->set_focus_mode(FocusMode::Click);
    press_key(ui_keys::TAB);
    EXPECT_TRUE(d->has_focus());
    press_key(ui_keys::TAB);
    EXPECT_TRUE(a->has_focus());
    key(ui_keys::LEFT_SHIFT, true);
    press_key(ui_keys::TAB);
    key(ui_keys::LEFT_SHIFT, false);
    EXPECT_TRUE(d->has_focus());
    // Pad and action events steer too.
    action("ui_up", true);
    EXPECT_TRUE(c->has_focus());
}

TEST_F(Focus, SignalsClickFocusAndLoss) {
    auto* a = add<Button>("A");
    auto* b = add<Button>("B");
    a->set_rect(Rect2(0, 0, 100, 40));
    b->set_rect(Rect2(200, 0, 100, 40));
    Log log;
    a->focus_entered.connect([&] { log.push_back("a in"); });
    a->focus_exited.connect([&] { log.push_back("a out"); });
    b->mouse_entered.connect([&] { b->grab_focus(); });
    a->grab_focus();
    a->grab_focus();
    move_mouse({250, 20});  // hover focus, as the title screen wants
    EXPECT_TRUE(b->has_focus());
    EXPECT_EQ(log, (Log{"a in", "a out"}));
    tap({50, 20});  // a click focuses
    EXPECT_TRUE(a->has_focus());
    a->hide();
    EXPECT_EQ(ui.focus_owner(), nullptr);
    b->grab_focus();
    b->queue_free();
    tree.step();
    EXPECT_EQ(ui.focus_owner(), nullptr);
    // Paused focus owners hear nothing and move nowhere.
    a->show();
    a->grab_focus();
    int pressed = 0;
    a->pressed.connect([&] { ++pressed; });
    tree.set_paused(true);
    press_key(ui_keys::RETURN);
    EXPECT_EQ(pressed, 0);
    tree.set_paused(false);
    press_key(ui_keys::RETURN);
    EXPECT_EQ(pressed, 1);
    a->release_focus();  // before `log` goes, as the tree's end would tell `a` it lost focus
}

using Buttons = UiTest;

TEST_F(Buttons, ClickAcceptAndDisabled) {
    auto* b = add<Button>("Play!");
    b->set_rect(Rect2(100, 100, 200, 50));
    Log log;
    b->pressed.connect([&] { log.push_back("pressed"); });
    b->button_down.connect([&] { log.push_back("down"); });
    b->button_up.connect([&] { log.push_back("up"); });
    click({150, 120}, true);
    EXPECT_EQ(b->draw_state(), ButtonState::Pressed);
    click({150, 120}, false);
    EXPECT_EQ(log, (Log{"down", "pressed", "up"}));
    // Let go outside: no press.
    log.clear();
    click({150, 120}, true);
    move_mouse({500, 500});
    EXPECT_EQ(b->draw_state(), ButtonState::Normal);
    click({500, 500}, false);
    EXPECT_EQ(log, (Log{"down", "up"}));
    // ui_accept while focused, acting on release; a press mode acts at once.
    log.clear();
    b->grab_focus();
    key(ui_keys::RETURN, true);
    key(ui_keys::RETURN, true, true);  // repeats do nothing
    EXPECT_EQ(log, (Log{"down"}));
    key(ui_keys::RETURN, false);
    EXPECT_EQ(log, (Log{"down", "pressed", "up"}));
    log.clear();
    b->set_action_mode(ActionMode::Press);
    action("ui_accept", true);
    EXPECT_EQ(log, (Log{"down", "pressed"}));
    action("ui_accept", false);
    log.clear();
    b->set_disabled(true);
    tap({150, 120});
    press_key(ui_keys::RETURN);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(b->draw_state(), ButtonState::Disabled);
}

TEST_F(Buttons, ToggleGroupsKeepOnePressed) {
    auto group = std::make_shared<ButtonGroup>();
    Button* chips[3];
    Log log;
    for (int i = 0; i < 3; ++i) {
        chips[i] = add<Button>("chip" + std::to_string(i));
        chips[i]->set_rect(Rect2(i * 100.0f, 0, 90, 40));
        chips[i]->set_button_group(group);
        chips[i]->toggled.connect(
            [&, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
    }
    EXPECT_TRUE(chips[0]->toggle_mode());
    tap({150, 20});
    EXPECT_EQ(group->pressed_button(), chips[1]);
    EXPECT_EQ(log, (Log{"1+"}));
    tap({250, 20});
    EXPECT_EQ(group->pressed_button(), chips[2]);
    EXPECT_FALSE(chips[1]->is_pressed());
    EXPECT_EQ(log, (Log{"1+", "1-", "2+"}));
    // Pressing the pressed chip keeps it pressed.
    log.clear();
    tap({250, 20});
    EXPECT_TRUE(chips[2]->is_pressed());
    EXPECT_EQ(log, (Log{"2+"}));
    // Marking a chip without handlers: no signal, the others untouched.
    log.clear();
    chips[2]->set_pressed_no_signal(false);
    chips[0]->set_pressed_no_signal(true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(group->pressed_button(), chips[0]);
    // set_pressed signals and lets the others go.
    chips[1]->set_pressed(true);
    EXPECT_EQ(log, (Log{"0-", "1+"}));
    // A plain toggle flips.
    auto* check = add<CheckButton>("Big text");
    check->set_rect(Rect2(0, 200, 200, 40));
    tap({100, 220});
    EXPECT_TRUE(check->is_pressed());
    tap({100, 220});
    EXPECT_FALSE(check->is_pressed());
}

using Sliders = UiTest;

TEST_F(Sliders, SnapToStepsAndClamp) {
    auto* s = add<HSlider>();
    s->set_min(1.0);
    s->set_max(12.0);
    s->set_step(0.05);
    std::vector<double> seen;
    s->value_changed.connect([&](double v) { seen.push_back(v); });
    struct Case {
        double in, out;
    };
    for (Case c :
         {Case{15.0, 12.0}, Case{5.03, 5.05}, Case{0.0, 1.0}, Case{7.0, 7.0}, Case{7.01, 7.0}}) {
        s->set_value(c.in);
        EXPECT_NEAR(s->value(), c.out, 1e-9) << c.in;
    }
    // No signal when the snapped value does not change.
    EXPECT_EQ(seen.size(), 4u);
    s->set_value(std::nan(""));
    EXPECT_EQ(s->value(), 1.0);

    // The mouse: a click jumps to the point, a drag follows, keys step by one step.
    s->set_rect(Rect2(100, 0, 218, 30));  // 200 px of travel between the grabber's ends
    click({100 + 9 + 100, 15}, true);
    EXPECT_NEAR(s->value(), 6.5, 1e-9);
    move_mouse({100 + 9 + 200 + 50, 15});
    click({100 + 9 + 200 + 50, 15}, false);
    EXPECT_NEAR(s->value(), 12.0, 1e-9);
    EXPECT_TRUE(s->has_focus());
    press_key(ui_keys::LEFT);
    EXPECT_NEAR(s->value(), 11.95, 1e-9);
    // A slider that takes no focus is not stepped by keys.
    s->set_focus_mode(FocusMode::None);
    press_key(ui_keys::LEFT);
    EXPECT_NEAR(s->value(), 11.95, 1e-9);
}

using TextField = UiTest;

TEST_F(TextField, EditsUtf8AtTheCaret) {
    auto* note = add<TextEdit>();
    note->set_rect(Rect2(0, 0, 520, 170));
    int changes = 0;
    note->text_changed.connect([&] { ++changes; });
    Log log;
    add<Listener>(&log);
    note->grab_focus();
    type("Não");
    type("!");
    EXPECT_EQ(note->text(), "Não!");
    EXPECT_EQ(note->length(), 4u);
    EXPECT_EQ(note->caret(), 4u);
    press_key(ui_keys::BACKSPACE);
    press_key(ui_keys::LEFT);
    press_key(ui_keys::LEFT);
    type("ç");
    EXPECT_EQ(note->text(), "Nção");
    press_key(ui_keys::HOME);
    press_key(ui_keys::DELETE);
    EXPECT_EQ(note->text(), "ção");
    press_key(ui_keys::END);
    press_key(ui_keys::RETURN);
    type("bug 🐛");
    EXPECT_EQ(note->text(), "ção\nbug 🐛");
    EXPECT_EQ(note->line_count(), 2);
    EXPECT_EQ(changes, 7);
    // Typing keys are kept from the game; the letters' text came in Text events.
    log.clear();
    press_key(4);  // A
    EXPECT_EQ(log, (Log{"input", "input"}));

    // Up and down move between lines, and past the first line move the focus.
    auto* send = add<Button>("Send");
    send->set_rect(Rect2(0, 200, 100, 40));
    note->set_focus_neighbor(Side::Bottom, send);
    press_key(ui_keys::UP);
    EXPECT_EQ(note->caret(), 3u);  // end of "ção", as far in as the caret was
    press_key(ui_keys::DOWN);
    EXPECT_TRUE(note->has_focus());
    press_key(ui_keys::DOWN);
    EXPECT_TRUE(send->has_focus());
    // Tab leaves the field too.
    note->grab_focus();
    press_key(ui_keys::TAB);
    EXPECT_TRUE(send->has_focus());

    // set_text cleans bad bytes, keeps the caret inside and emits nothing.
    changes = 0;
    note->set_text(std::string("ok\xff"));
    EXPECT_EQ(note->text(), "ok\xEF\xBF\xBD");
    EXPECT_EQ(note->caret(), 3u);
    EXPECT_EQ(changes, 0);
    // Without focus, text goes nowhere.
    type("zzz");
    EXPECT_EQ(note->text(), "ok\xEF\xBF\xBD");
}

TEST_F(TextField, WrapsAtItsWidth) {
    auto* note = add<TextEdit>();
    note->set_rect(Rect2(0, 0, 200, 100));
    note->set_wrap(true);
    note->set_text("What happened? Or what would be fun? Tell the family board all about it");
    EXPECT_GE(note->visual_line_count(), 3);
    EXPECT_EQ(note->line_count(), 1);
    note->set_wrap(false);
    EXPECT_EQ(note->visual_line_count(), 1);
}
