#include "game/components/needs.h"

#include "engine/core/scene_tree.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_fixture.h"
#include "game/world/need_station.h"

using namespace pet_test;

namespace {

/// Plays dead as the real verb does where the nap is concerned: a flop locks the pet and leaves
/// a torso in the world; in its own step, which comes before the needs', a push of the stick
/// gets the pet up, unless a nap has more than 3 s left; getting up ends the nap.
class FakePlayDead : public engine::Node, public PlayDeadHooks {
  public:
    FakePlayDead() : engine::Node("PlayDead") {}
    std::vector<float> spins;
    int recovered = 0;
    void flop(float extra_spin) override {
        spins.push_back(extra_spin);
        auto* pet = dynamic_cast<PetPawn*>(parent());
        if (torso_ || !pet) return;
        torso_ = pet->parent()->make_child<engine::RigidBody3D>("RagdollTorso");
        torso_->set_global_position(pet->global_position() + vec3(0, 0.4f, 0));
        pet->control_locked.hold("play_dead");
    }
    engine::RigidBody3D* ragdoll() const override { return torso_.get(); }
    void recover() override {
        auto* pet = dynamic_cast<PetPawn*>(parent());
        if (!torso_ || !pet) return;
        ++recovered;
        torso_->queue_free();
        torso_.reset();
        if (auto* nap = pet->get_component_as<NapState>("needs")) nap->end_nap();
        pet->control_locked.release("play_dead");
        pet->say("boing!", 0.5f);
    }

  protected:
    void physics_process(double) override {
        auto* pet = dynamic_cast<PetPawn*>(parent());
        if (!torso_ || !pet) return;
        auto* nap = pet->get_component_as<NapState>("needs");
        if (nap && nap->is_napping() && nap->nap_time_left() > Needs::NAP_WAKE_WINDOW) return;
        if (pet->move_input() != glm::vec2(0.0f)) recover();
    }

  private:
    engine::Ref<engine::RigidBody3D> torso_;
};

struct NeedsTest : PetFixture {
    RecordingPet* pet = nullptr;
    Needs* needs = nullptr;
    FakePlayDead* play_dead = nullptr;
    std::vector<std::string> toasts;

    void SetUp() override {
        PetFixture::SetUp();
        game().toast.connect([this](const std::string& t, engine::Color) { toasts.push_back(t); });
    }
    /// A dog; its play dead replaced by the fake (before the needs, as the verb table puts it),
    /// or taken away.
    void dog(bool with_play_dead = true, vec3 at = {0, 0.2f, 0}) {
        pet = spawn("dog", 0, at);
        if (engine::Node* real = pet->get_component("play_dead")) pet->remove_child(real);
        needs = pet->get_component_as<Needs>("needs");
        ASSERT_NE(needs, nullptr);
        play_dead = nullptr;
        if (with_play_dead) {
            play_dead = pet->make_child<FakePlayDead>();
            pet->move_child(play_dead, needs->index());
        }
        settle(pet);
    }
    void all(float level) {
        for (auto& m : needs->motives) m.level = level;
    }
    std::string bubble() const { return pet->bubble->visible() ? pet->bubble->text() : ""; }
};

}  // namespace

TEST_F(NeedsTest, TheMoodFollowsTheMotivesAndSlowsOnlyAVerySadPet) {
    dog();
    EXPECT_EQ(needs->motives.size(), 4u);
    EXPECT_EQ(needs->motives[0].name, "tummy");
    EXPECT_NEAR(needs->level("play"), 60.0f, 0.1f);  // the species' start levels
    EXPECT_EQ(needs->icon_for("tummy"), "bone");
    struct Case {
        float tummy, others, snooze;
        const char* urgent;  // "*": one of the low ones (they fade at their own rates)
        float mult_lo, mult_hi;
    };
    for (Case c : {Case{90, 90, 90, "", 1.0f, 1.0f}, Case{10, 90, 90, "tummy", 0.95f, 1.0f},
                   Case{8, 8, 30, "*", 0.69f, 0.85f}}) {
        SCOPED_TRACE(c.tummy);
        all(c.others);
        needs->set_level("tummy", c.tummy);
        needs->set_level("snooze", c.snooze);
        tree->step(1);
        if (std::string(c.urgent) == "*") {
            const std::string u = needs->urgent();
            EXPECT_TRUE(u == "tummy" || u == "slurp" || u == "play") << u;
        } else
            EXPECT_EQ(needs->urgent(), c.urgent);
        EXPECT_GE(pet->mood_mult, c.mult_lo);
        EXPECT_LE(pet->mood_mult, c.mult_hi);
    }
    // Ties go to the earliest; a missing motive is never urgent.
    all(20);
    EXPECT_EQ(needs->urgent(), "tummy");
    EXPECT_NEAR(needs->urgency("tummy"), 0.5f, 1e-5);
    EXPECT_EQ(needs->urgency("no_such_motive"), 0.0f);
    // The wag bar: the mean level.
    needs->set_level("play", 60);
    EXPECT_NEAR(needs->tail_wag(), 0.3f, 1e-5);
}

TEST_F(NeedsTest, MotivesFadeFasterDuringZoomiesAndEventsRefillThem) {
    dog();
    all(50);
    pet->bot_zoomies = true;  // zoomies need no running: the flag holds while the stick rests
    tree->step(60);
    ASSERT_TRUE(pet->zoomies);
    // The dog's rates per minute: tummy 3, slurp 4, snooze 2.5; zoomies take 2.5 times as
    // much from snooze and slurp.
    EXPECT_NEAR(needs->level("tummy"), 50 - 3.0f / 60, 1e-3);
    EXPECT_NEAR(needs->level("slurp"), 50 - 4.0f * 2.5f / 60, 1e-3);
    EXPECT_NEAR(needs->level("snooze"), 50 - 2.5f * 2.5f / 60, 1e-3);
    pet->bot_zoomies = false;

    // "dug_treasure" feeds the tummy 6; an event no motive listens to changes nothing.
    const float tummy = needs->level("tummy");
    game().emit_event("dug_treasure");
    game().emit_event("not_a_listened_event");
    EXPECT_NEAR(needs->level("tummy"), tummy + 6, 1e-3);
}

TEST_F(NeedsTest, StationsNearAndARefillFromVeryLowIsARescue) {
    dog();
    auto made = std::make_unique<NeedStation>();
    made->setup("Food Bowl", Json{{"tummy", 35}}, "munch", engine::colors::WHITE,
                {0.5f, 0.18f, 0.5f});
    made->set_position(pet->global_position() + vec3(4.4f, 0, 0));
    NeedStation* bowl = world->add_child(std::move(made));
    EXPECT_TRUE(needs->station_near("tummy"));
    EXPECT_FALSE(needs->station_near("play"));  // the bowl does not advertise it
    bowl->set_position(pet->global_position() + vec3(4.6f, 0, 0));
    EXPECT_FALSE(needs->station_near("tummy"));
    EXPECT_FALSE(needs->station_near("slurp"));
    pet->in_water = 1;  // in the pool the water is near
    EXPECT_TRUE(needs->station_near("slurp"));
    pet->in_water = 0;

    struct Case {
        float before;
        bool rescued;
    };
    for (Case c : {Case{10, true}, Case{25, false}}) {
        SCOPED_TRACE(c.before);
        needs->set_level("tummy", c.before);
        const int bones = game().bones;
        toasts.clear();
        events.clear();
        bowl->cooldown = 0;
        bowl->offer_item(*pet);
        EXPECT_NEAR(needs->level("tummy"), c.before + 35, 1e-3);
        EXPECT_EQ(game().bones - bones, c.rescued ? Needs::RESCUE_BONES : 0);
        EXPECT_EQ(events["rescued:tummy"], c.rescued ? 1 : 0);
        EXPECT_EQ(std::count(toasts.begin(), toasts.end(), "So much better!  +2 bones"),
                  c.rescued ? 1 : 0);
    }
    // A trickle of refills never pays, however far it climbs.
    needs->set_level("slurp", 5);
    for (int i = 0; i < 20; ++i) needs->gain("slurp", 4.0f);
    EXPECT_EQ(events["rescued:slurp"], 0);
    // Adverts may lower a motive, and name motives the pet lacks.
    needs->satisfy(Json{{"play", -5}, {"no_such_motive", 50}});
    EXPECT_NEAR(needs->level("play"), 55.0f, 0.1f);
}

TEST_F(NeedsTest, AnEmptyNapMotiveNapsTheWholeNapUnlessStirredInItsLastSeconds) {
    struct Case {
        const char* how;
        double stir_at;  // s into the nap the stick is pushed for half a second; < 0: never
        double ends_near;
    };
    for (Case c : {Case{"sleeps it out", -1, 6.0}, Case{"stirred early", 1.0, 6.0},
                   Case{"stirred late", 3.5, 3.5}}) {
        SCOPED_TRACE(c.how);
        dog();
        events.clear();
        needs->set_level("snooze", 0);
        tree->step(1);
        ASSERT_TRUE(needs->napping);
        EXPECT_EQ(play_dead->spins, std::vector<float>{0.3f});
        EXPECT_EQ(bubble(), "all tuckered out...");
        EXPECT_EQ(events["nap"], 1);
        EXPECT_TRUE(pet->control_locked);

        int frames = 0;
        while (needs->napping && frames < 8 * 60) {
            const bool stirring = c.stir_at >= 0 && frames >= int(c.stir_at * 60) &&
                                  frames < int((c.stir_at + 0.5) * 60);
            pet->bot_input = stirring ? glm::vec2(1, 0) : glm::vec2(0, 0);
            tree->step(1);
            ++frames;
        }
        pet->bot_input = {0, 0};
        EXPECT_NEAR(frames / 60.0, c.ends_near, 0.05);
        EXPECT_FALSE(play_dead->ragdoll());
        EXPECT_FALSE(pet->control_locked);
        // However the nap ended, the pet wakes with the wake line.
        EXPECT_EQ(bubble(), "*yaaawn* ...ZOOMIES!");
        EXPECT_EQ(play_dead->recovered, 1);
        if (c.stir_at < 0) {
            EXPECT_GT(needs->level("snooze"), 95.0f);  // 18 a second for 6 s
        }
        pet->queue_free();
        tree->step(1);
    }
}

TEST_F(NeedsTest, WithoutPlayDeadThePetNapsOnItsFeet) {
    dog(/*with_play_dead=*/false);
    needs->set_level("snooze", 0);
    tree->step(1);
    EXPECT_TRUE(needs->napping);
    EXPECT_EQ(events["nap"], 1);
    EXPECT_FALSE(pet->control_locked);
    tree->step(6 * 60 + 2);
    EXPECT_FALSE(needs->napping);
    EXPECT_EQ(bubble(), "*yaaawn* ...ZOOMIES!");
}

TEST_F(NeedsTest, AWantedNeedNagsWithItsTelegraph) {
    pet = spawn("dog");
    needs = pet->get_component_as<Needs>("needs");
    ASSERT_NE(needs, nullptr);
    all(90);
    needs->set_level("play", 20);
    int frames = 0;
    while (bubble().empty() && frames < 20 * 60) tree->step(1), ++frames;
    EXPECT_NEAR(frames / 60.0, Needs::FIRST_NAG, 0.05);
    EXPECT_EQ(bubble(), "*bored sigh*");
    // Then every 10 s (the dog's own interval), not sooner.
    tree->step(9 * 60);
    EXPECT_EQ(bubble(), "");
    tree->step(65);
    EXPECT_EQ(bubble(), "*bored sigh*");
}

TEST_F(NeedsTest, EveryTextTheseVerbsShowHasABrazilianTranslation) {
    auto pt = I18n::catalog("pt_BR");
    for (const char* text : {"so muddy!", "shake shake!", "*scritch scritch*", "sniff...",
                             "sniff sniff!", "So much better!  +%d bones", "z"})
        EXPECT_TRUE(pt.contains(text)) << text;
    for (const auto& m : Needs::DEFAULT_MOTIVES) EXPECT_TRUE(pt.contains(m.telegraph)) << m.motive;
}
