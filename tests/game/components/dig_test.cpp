#include "game/components/dig.h"

#include "game/components/element_state.h"
#include "game/components/mouth_carry.h"
#include "game/pawn/pet_fixture.h"
#include "game/world/dig_spot.h"
#include "game/world/prop.h"

using namespace pet_test;
using engine::JoyButton;
using engine::Key;

namespace {

struct DigTest : PetFixture {
    RecordingPet* pet = nullptr;
    Dig* dig = nullptr;
    ElementState* element = nullptr;

    /// A settled dog at `at` facing -z, with its dig and element state.
    void dog(vec3 at = {0, 0.2f, 0}) {
        pet = spawn("dog", 0, at);
        settle(pet);
        dig = pet->get_component_as<Dig>("dig");
        element = pet->get_component_as<ElementState>("element_state");
        ASSERT_NE(dig, nullptr);
        ASSERT_NE(element, nullptr);
    }
    /// The point the pet digs at.
    vec3 front() const { return pet->global_position() + pet->forward() * Dig::FRONT; }
    DigSpot* mound(vec3 at, const char* loot = "bone") {
        auto made = std::make_unique<DigSpot>();
        made->setup(loot);
        made->set_position(at);
        return world->add_child(std::move(made));
    }
    /// A press of the dig key, as the keyboard would give it.
    void press_dig() {
        input->press_key(Key::F);
        tree->step(1);
        input->release_key(Key::F);
    }
    engine::Node* floating(const std::string& text) const {
        for (const auto& c : world->children())
            if (auto* l = dynamic_cast<engine::Label3D*>(c.get()); l && l->text() == text) return l;
        return nullptr;
    }
};

}  // namespace

TEST_F(DigTest, DiggingAtAMoundDigsItUpWithinReachAndScratchesBeyond) {
    struct Case {
        float ahead;  // m from the front point to the mound
        bool dug;
    };
    float x = 0.0f;
    for (Case c : {Case{1.5f, true}, Case{1.7f, false}}) {
        SCOPED_TRACE(c.ahead);
        dog({x, 0.2f, 0});
        x += 10.0f;
        vec3 at = front() + pet->forward() * c.ahead;
        at.y = 0.0f;
        DigSpot* spot = mound(at);
        events.clear();
        const vec3 start = pet->global_position();

        press_dig();
        EXPECT_TRUE(pet->control_locked.held_by(Dig::LOCK));
        EXPECT_EQ(pet->dig_pose, 1.0f);
        // Held still for the dig, then up again, muddier, and the spot done or scratched.
        tree->step(int(Dig::DIG_TIME * 60) - 3);
        EXPECT_TRUE(pet->control_locked);
        EXPECT_EQ(events["dug_treasure"], 0);
        tree->step(4);
        EXPECT_FALSE(pet->control_locked);
        EXPECT_EQ(pet->dig_pose, 0.0f);
        EXPECT_LT(glm::length(pet->global_position() - start), 0.01f);
        EXPECT_NEAR(element->mud, Dig::MUD_PER_DIG, 0.01f);
        EXPECT_EQ(spot->dug(), c.dug);
        EXPECT_EQ(events["dug_treasure"], c.dug ? 1 : 0);
        EXPECT_EQ(floating("*scritch scritch*") != nullptr, !c.dug);
        pet->queue_free();
        tree->step(1);
    }
}

TEST_F(DigTest, TheFlowerBedIsMuddierAndTwoDigsElsewhereMakeAMuddyPet) {
    // The bed's middle at (3, 0, -7.2): the pet stands so that it digs there.
    dog({3.0f, 0.2f, -7.2f + Dig::FRONT});
    ASSERT_TRUE(Dig::in_flower_bed(front()));
    dig->start();
    tree->step(45);
    EXPECT_NEAR(element->mud, Dig::MUD_FLOWER_BED, 0.01f);
    EXPECT_FALSE(Dig::in_flower_bed({0, 0, -7.2f}));  // the path between the beds
    EXPECT_TRUE(Dig::in_flower_bed({-3.0f, 0, -6.5f}));

    pet->queue_free();
    tree->step(1);
    dog({-8, 0.2f, 6});
    events.clear();
    for (int i = 0; i < 2; ++i) {
        dig->start();
        tree->step(45);
    }
    EXPECT_NEAR(element->mud, 1.0f, 1e-4);
    EXPECT_EQ(events["muddy"], 1);
    EXPECT_EQ(pet->bubble->text(), "so muddy!");
}

TEST_F(DigTest, ADigNeedsTheGroundDropsWhatThePetCarriesAndKeepsOtherLocks) {
    // In mid-air a press does nothing.
    dog();
    pet->set_global_position({0, 3, 0});
    pet->velocity = {0, 0, 0};
    tree->step(1);
    ASSERT_FALSE(pet->is_on_floor());
    press_dig();
    tree->step(1);
    EXPECT_FALSE(dig->digging());
    settle(pet);

    // The joypad's right shoulder digs too; a carried stick falls out.
    auto* bite = pet->get_component_as<Bite>("bite");
    ASSERT_NE(bite, nullptr);
    Prop* stick = Prop::spawn(*world, "stick", pet->mouth->global_position());
    ASSERT_TRUE(bite->grab(*stick));
    input->press_button(JoyButton::RightShoulder);
    tree->step(1);
    input->release_button(JoyButton::RightShoulder);
    EXPECT_TRUE(dig->digging());
    EXPECT_FALSE(bite->is_carrying());

    // A menu that locks the pet meanwhile keeps its own hold when the dig ends.
    pet->control_locked.hold("menu");
    tree->step(45);
    EXPECT_FALSE(dig->digging());
    EXPECT_TRUE(pet->control_locked.held_by("menu"));
    EXPECT_FALSE(pet->control_locked.held_by(Dig::LOCK));
    // Locked, a press starts nothing.
    press_dig();
    tree->step(1);
    EXPECT_FALSE(dig->digging());
    pet->control_locked.release("menu");

    // A dig component taken away mid-dig takes its hold along.
    dig->start();
    ASSERT_TRUE(pet->control_locked);
    pet->remove_child(dig);  // freed here
    EXPECT_FALSE(pet->control_locked);
    EXPECT_EQ(pet->dig_pose, 0.0f);
}
