// The player panes: laid out like the split views or all full screen while the pets share one
// camera, following joins; the hints they show (the bite's, getting up, the build keys) and,
// in a shared view, the players' hint lines stacking upward from the bottom.
#include <glm/vec4.hpp>
#include <memory>

#include "engine/physics/bodies.h"
#include "engine/ui/range.h"
#include "game/components/build_mode.h"
#include "game/components/mouth_carry.h"
#include "game/core/hooks.h"
#include "game/core/i18n.h"
#include "game/world/prop.h"
#include "hud_fixture.h"

using namespace grivvy;
using glm::vec4;

namespace {

/// A bark that is always charging, to the ratio the test sets.
class FakeBark : public engine::Node, public ChargeMeter {
  public:
    FakeBark() : engine::Node("Bark") {}
    float ratio = 0.0f;
    float charge_ratio() const override { return ratio; }
};

/// A play-dead verb whose pet lies as a ragdoll.
class FakePlayDead : public engine::Node, public PlayDeadHooks {
  public:
    FakePlayDead() : engine::Node("PlayDead") {}
    void flop(float) override {}
    engine::RigidBody3D* ragdoll() const override { return torso_.get(); }
    void recover() override {}

  private:
    std::unique_ptr<engine::RigidBody3D> torso_ = std::make_unique<engine::RigidBody3D>();
};

using PanesTest = HudFixture;

vec4 anchors(const engine::Control& c) {
    return {c.anchor(engine::Side::Left), c.anchor(engine::Side::Top),
            c.anchor(engine::Side::Right), c.anchor(engine::Side::Bottom)};
}

/// Puts a stand-in in place of the pet's own component of the same name.
template <class T>
T* stand_in(PetPawn& pet) {
    auto made = std::make_unique<T>();
    if (engine::Node* own = pet.find_child(made->name())) pet.remove_child(own);
    return static_cast<T*>(pet.add_child(std::move(made)));
}

}  // namespace

TEST(PaneLayout, CellsAndLiftsLikeTheSplitViews) {
    struct Case {
        int index, n;
        bool merged;
        vec4 cell;
        float lift;
    };
    const Case cases[] = {
        {0, 1, false, {0, 0, 1, 1}, 250},        // alone: the whole screen
        {0, 2, false, {0, 0, 0.5f, 1}, 130},     // two side by side
        {1, 2, false, {0.5f, 0, 1, 1}, 250},     // the right one clears the wishes panel
        {1, 3, false, {0.5f, 0, 1, 0.5f}, 130},  // three: player 2 top-right
        {2, 3, false, {0, 0.5f, 0.5f, 1}, 130},  // player 3 bottom-left
        {3, 4, false, {0.5f, 0.5f, 1, 1}, 250},  // player 4 bottom-right
        {2, 3, true, {0, 0, 1, 1}, 0},           // one shared camera: every pane is the screen
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PaneHud::cell(c.index, c.n, c.merged), c.cell) << c.index << " of " << c.n;
        if (!c.merged) {
            EXPECT_EQ(PaneHud::lift(c.index, c.n), c.lift) << c.index << " of " << c.n;
        }
    }
}

TEST_F(PanesTest, OnePlayerHasOneFullPaneWithoutTagWagOrIcon) {
    start_hud();
    ASSERT_EQ(hud->_panes.size(), 1u);
    const PaneHud& p = hud->_panes[0];
    EXPECT_EQ(anchors(*p.pane), vec4(0, 0, 1, 1));
    EXPECT_FALSE(p.tag->is_visible_in_tree());
    EXPECT_FALSE(p.wag->is_visible_in_tree());
    EXPECT_FALSE(p.sniff->visible());
    // The sniff banner sits at the top centre.
    EXPECT_EQ(p.sniff->anchor(engine::Side::Top), 0.0f);
}

TEST_F(PanesTest, PanesFollowJoinsAndTheSharedCamera) {
    start_hud({"--players=2"});
    ASSERT_EQ(hud->_panes.size(), 2u);
    EXPECT_EQ(anchors(*hud->_panes[0].pane), vec4(0, 0, 0.5f, 1));
    EXPECT_EQ(anchors(*hud->_panes[1].pane), vec4(0.5f, 0, 1, 1));
    EXPECT_TRUE(hud->_panes[1].tag->is_visible_in_tree());
    EXPECT_EQ(hud->_panes[1].tag->text(), "P2");
    // The right pane's hint clears the wishes panel.
    EXPECT_EQ(hud->_panes[1].hint->offset(engine::Side::Top), -250.0f);
    EXPECT_EQ(hud->_panes[0].hint->offset(engine::Side::Top), -130.0f);

    world->add_player(2);
    tree->step();
    ASSERT_EQ(hud->_panes.size(), 3u);
    EXPECT_EQ(anchors(*hud->_panes[2].pane), vec4(0, 0.5f, 0.5f, 1));

    world->camera_merged = true;
    tree->step();
    for (const PaneHud& p : hud->_panes) EXPECT_EQ(anchors(*p.pane), vec4(0, 0, 1, 1));
    world->camera_merged = false;
    tree->step();
    EXPECT_EQ(anchors(*hud->_panes[1].pane), vec4(0.5f, 0, 1, 0.5f));
}

TEST_F(PanesTest, SharedViewHintLinesStackUpwardInPlayerOrder) {
    start_hud({"--players=2"});
    world->camera_merged = true;
    auto* bark = stand_in<FakeBark>(*pet(1));
    bark->ratio = 0.5f;
    tree->step();
    const PaneHud& one = hud->_panes[0];
    const PaneHud& two = hud->_panes[1];
    // Only player 2 has a line: the lowest one, "P2" and its charge under it.
    EXPECT_EQ(two.hint->text(), "P2");
    EXPECT_EQ(two.hint->offset(engine::Side::Top), -110.0f);
    EXPECT_TRUE(two.charge->visible());
    EXPECT_EQ(two.charge->offset(engine::Side::Top), -78.0f);
    EXPECT_DOUBLE_EQ(two.charge->value(), 0.5);
    EXPECT_EQ(one.hint->text(), "");

    // Player 1 picks up a stick: it takes the lowest line, player 2 moves up 40 px.
    auto* bite = pet(0)->get_component_as<Bite>("bite");
    Prop* stick = Prop::spawn(*world, "stick", pet(0)->mouth->global_position());
    ASSERT_TRUE(bite && stick && bite->grab(*stick));
    tree->step();
    EXPECT_EQ(one.hint->text(), "P1  " + bite->context_hint());
    EXPECT_EQ(one.hint->offset(engine::Side::Top), -110.0f);
    EXPECT_EQ(two.hint->offset(engine::Side::Top), -150.0f);
}

TEST_F(PanesTest, FloppedPetIsToldHowToGetUpAndBuildModeWins) {
    start_hud();
    stand_in<FakePlayDead>(*pet());
    tree->step();
    const PaneHud& p = hud->_panes[0];
    EXPECT_EQ(p.hint->text(), "Move or [Space] jump to get up!");
    pet()->build_mode = true;
    tree->step();
    EXPECT_EQ(p.hint->text(), BuildMode::hint(0));
}
