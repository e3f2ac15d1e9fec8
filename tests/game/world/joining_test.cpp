// Players joining by Start on their own pad: the Start press is the joiner's and never reaches a
// pause action for a player who is not in play, not even while the game is paused; the joiner's
// copies of the actions move to its pad; four joins in one frame never stand pets inside each
// other; and every pet gets its own split view in the two-column grid.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/render_world.h"
#include "engine/scene/sub_viewport.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "game/pawn/pet_pawn.h"
#include "world_fixture.h"

using namespace grivvy;

namespace {

constexpr const char* PAUSE_ACTIONS[] = {"pause", "p2_pause", "p3_pause", "p4_pause"};

/// Hears every press of a pause action in its input hook, last in the world, the way a pause
/// menu listens (it runs while paused too).
class PauseProbe : public engine::Node {
  public:
    PauseProbe() : engine::Node("PauseProbe") { set_process_mode(engine::ProcessMode::Always); }
    std::vector<std::string> heard;

  protected:
    void input(const engine::InputEvent& event) override {
        const auto& map = engine::InputMap::of(*tree());
        for (const char* action : PAUSE_ACTIONS)
            if (map.has_action(action) && map.is_action_pressed(event, action))
                heard.emplace_back(action);
    }
};

struct JoiningTest : WorldFixture {
    PauseProbe* probe = nullptr;
    std::vector<std::string> toasts;

    void start(std::vector<std::string> args = {}) {
        start_world(std::move(args));
        game().toast.connect(
            [this](const std::string& text, engine::Color) { toasts.push_back(text); });
        probe = world->make_child<PauseProbe>();
    }
    void start_button(int device, bool pressed) {
        engine::InputEvent e;
        e.type = engine::InputType::JoypadButton;
        e.device = device;
        e.button = static_cast<int>(engine::JoyButton::Start);
        e.pressed = pressed;
        tree->push_input(e);
    }
    void tap_start(int device) {
        start_button(device, true);
        tree->step();
        start_button(device, false);
        tree->step();
    }
    static float flat_gap(const PetPawn* a, const PetPawn* b) {
        const glm::vec3 d = a->global_position() - b->global_position();
        return glm::length(glm::vec2(d.x, d.z));
    }
};

}  // namespace

TEST_F(JoiningTest, StartOnAnUnjoinedPadJoinsItsPlayerAndOpensNoPause) {
    start();
    // Player 1's own pad pauses as ever, and never joins.
    tap_start(0);
    EXPECT_TRUE(tree->paused());
    EXPECT_EQ(world->pawns.size(), 1u);
    // The same pad closes the menu again.
    tap_start(0);
    ASSERT_FALSE(tree->paused());
    EXPECT_EQ(world->pawns.size(), 1u);

    // Pad 2 is the first to join: it becomes player 2, and its Start is nobody's pause (player
    // 3's copies still listen to that pad).
    probe->heard.clear();
    tap_start(2);
    ASSERT_EQ(world->pawns.size(), 2u);
    EXPECT_TRUE(probe->heard.empty());
    EXPECT_FALSE(tree->paused());
    EXPECT_EQ(world->pawns[1]->player_index, 1);
    EXPECT_TRUE(world->_joined_devices.contains(2));
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), "Player 2 joined the pack!"), toasts.end());

    // Every copy of player 2, a feature's own among them, now listens to pad 2 only.
    const auto& map = engine::InputMap::of(*tree);
    ASSERT_TRUE(map.has_action("p2_gear_use"));
    int pad_events = 0;
    for (const std::string& name : map.actions()) {
        if (!name.starts_with("p2_")) continue;
        for (const engine::InputBinding& b : map.action_get_events(name)) {
            EXPECT_EQ(b.device, 2) << name;
            ++pad_events;
        }
    }
    EXPECT_GT(pad_events, 25);

    // Joined, its Start is player 2's pause; it joins nobody again.
    tap_start(2);
    EXPECT_TRUE(tree->paused());
    EXPECT_EQ(world->pawns.size(), 2u);
}

TEST_F(JoiningTest, WhilePausedStartAddsNobodyAndJoinsOnceTheGameRuns) {
    start();
    tree->set_paused(true);
    start_button(1, true);
    tree->step(10);
    EXPECT_EQ(world->pawns.size(), 1u);
    EXPECT_TRUE(probe->heard.empty());
    // Still held after the pause: it joins.
    tree->set_paused(false);
    tree->step();
    EXPECT_EQ(world->pawns.size(), 2u);
    start_button(1, false);
    tree->step();
    EXPECT_TRUE(probe->heard.empty());
}

TEST_F(JoiningTest, FourJoinsInOneFrameNeverStandPetsInsideEachOther) {
    start();
    const glm::vec3 first = world->pawn->global_position();
    for (int device = 1; device <= 4; ++device) world->add_player(device);
    ASSERT_EQ(world->pawns.size(), 4u);
    // A fifth pet there is not: the fourth call joined nobody.
    EXPECT_FALSE(world->_joined_devices.contains(4));
    // Player 2 stands beside player 1, the others on along the same line.
    const glm::vec3 second = world->pawns[1]->global_position();
    EXPECT_NEAR(second.x - first.x, Backyard::JOIN_OFFSET.x, 1e-4);
    EXPECT_NEAR(second.z, first.z, 1e-4);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j)
            EXPECT_GE(flat_gap(world->pawns[i].get(), world->pawns[j].get()),
                      Backyard::JOIN_CLEARANCE)
                << i << " and " << j;
    // Once they landed, they still stand apart.
    run_for(1.0);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j)
            EXPECT_GT(flat_gap(world->pawns[i].get(), world->pawns[j].get()), 1.0f);
}

TEST_F(JoiningTest, AJoinerNeverLandsOnAPetStandingWhereItWouldGo) {
    start({"--players=2"});
    PetPawn* two = world->pawns[1].get();
    // Player 2 wandered to where player 3 would land.
    const glm::vec3 spot =
        world->pawn->global_position() + glm::vec3(2.0f * Backyard::JOIN_OFFSET.x, 0.0f, 0.0f);
    two->set_global_position(spot);
    world->add_player(2);
    ASSERT_EQ(world->pawns.size(), 3u);
    EXPECT_GE(flat_gap(world->pawns[2].get(), two), Backyard::JOIN_CLEARANCE);
    EXPECT_GE(flat_gap(world->pawns[2].get(), world->pawn.get()), Backyard::JOIN_CLEARANCE);
}

TEST_F(JoiningTest, EveryPetGetsItsOwnSplitViewInTwoColumns) {
    start();
    engine::Viewport* main = &tree->server<engine::RenderWorld>().main_viewport();
    // Alone: no split, the main view shows the pet.
    EXPECT_EQ(world->split_layer(), nullptr);
    EXPECT_TRUE(world->split_viewports().empty());
    EXPECT_EQ(world->view_viewport(world->pawn.get()), main);

    world->add_player(1);
    world->add_player(2);
    tree->step();
    const engine::CanvasLayer* layer = world->split_layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->layer(), -1);
    const std::vector<engine::SubViewport*> views = world->split_viewports();
    ASSERT_EQ(views.size(), 3u);
    for (size_t i = 0; i < views.size(); ++i) {
        const PetPawn* pet = world->pawns[i].get();
        EXPECT_EQ(world->view_viewport(pet), views[i]) << i;
        EXPECT_TRUE(pet->camera->is_current()) << i;
        EXPECT_EQ(views[i]->camera(), pet->camera.get()) << i;
        // Only player 1's view hears 3D sound.
        EXPECT_EQ(views[i]->audio_listener_3d(), i == 0) << i;
    }
    // The main view keeps no pet camera of its own.
    EXPECT_EQ(main->camera(), nullptr);

    // Players 1 and 2 on top, player 3 bottom left, 4 px between cells; each view is drawn at
    // the size of its cell.
    auto rect_of = [](const engine::SubViewport* v) {
        return dynamic_cast<const engine::Control*>(v->parent())->global_rect();
    };
    EXPECT_EQ(rect_of(views[0]).position, glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(rect_of(views[0]).size, glm::vec2(638.0f, 358.0f));
    EXPECT_EQ(rect_of(views[1]).position, glm::vec2(642.0f, 0.0f));
    EXPECT_EQ(rect_of(views[2]).position, glm::vec2(0.0f, 362.0f));
    EXPECT_EQ(views[0]->size(), glm::ivec2(638, 358));

    // While the cameras are merged the main view shows everybody.
    world->camera_merged = true;
    EXPECT_EQ(world->view_viewport(world->pawns[2].get()), main);
    world->camera_merged = false;
    // A pet without a camera in the tree is shown by the main view.
    world->pawns[2]->camera->queue_free();
    tree->step();
    EXPECT_EQ(world->view_viewport(world->pawns[2].get()), main);
}
