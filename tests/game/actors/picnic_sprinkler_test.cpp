// The picnic and the sprinkler in the real yard: a pet on bot input takes the picnic's
// sandwich off its basket, and stands in the sprinkler's sweep with and without zoomies.
#include "game/world/event_picnic.h"
#include "game/world/event_sprinkler.h"

#include "actor_fixture.h"

using namespace actor_test;

namespace {

struct PicnicTest : ActorTest {
    EventPicnic* picnic = nullptr;
    EventSprinkler* sprinkler = nullptr;
    std::vector<std::string> floated;  // every floating text, in the order shown
    std::vector<engine::Ref<engine::Node>> seen_;
    std::vector<double> soaked_at;

    void begin() {
        ActorTest::begin();
        picnic = actor<EventPicnic>("Event_picnic");
        sprinkler = actor<EventSprinkler>("Event_sprinkler");
        ASSERT_NE(picnic, nullptr);
        ASSERT_NE(sprinkler, nullptr);
        game().borrowers_enabled = false;
        game().game_event.connect([this](const std::string& name, const Json&) {
            if (name == "soaked") soaked_at.push_back(tree->physics_time());
        });
    }
    /// Steps, noting each floating text once.
    void step(double seconds) {
        for (int f = 0; f < int(seconds * 60 + 0.5); ++f) {
            tree->step();
            for (auto& c : world->children()) {
                auto* l = dynamic_cast<engine::Label3D*>(c.get());
                if (!l || c->name() != "FloatText") continue;
                if (std::any_of(seen_.begin(), seen_.end(), [&](auto& r) { return r.get() == l; }))
                    continue;
                seen_.emplace_back(l);
                floated.push_back(l->text());
            }
        }
    }
    int sandwiches() const {
        int n = 0;
        for (auto& c : world->children())
            if (auto* p = dynamic_cast<Prop*>(c.get()); p && p->item_id == "sandwich") ++n;
        return n;
    }
    /// The basket's top middle, where a sandwich is served.
    vec3 basket_top() const { return picnic->global_transform().xform({0.5f, 0.3f, 0.0f}); }
    /// In front of the sprinkler (its -z), `out` metres away.
    vec3 before_sprinkler(float out) const {
        return sprinkler->global_transform().xform({0.0f, 0.0f, -out});
    }
};

}  // namespace

TEST_F(PicnicTest, APetTakesTheSandwichOffTheBasketAndOnlyTheFirstOfTheRunPays) {
    begin();
    step(1.0);
    Prop* first = picnic->sandwich.get();
    ASSERT_NE(first, nullptr);
    // It rests on the basket, which is solid.
    EXPECT_NEAR(first->global_position().y, basket_top().y + 0.04f, 0.03f);
    EXPECT_LT(engine::math::flat_distance(first->global_position(), basket_top()), 0.1f);

    // The pet walks up on bot input and bites it.
    place(basket_top() + vec3(2.5f, 0.0f, 0.0f), basket_top());
    const int bones = game().bones;
    ASSERT_TRUE(bite_at(first)) << where();
    EXPECT_EQ(bite->held.get(), first);
    EXPECT_EQ(count("picked:sandwich"), 1);
    EXPECT_EQ(count("event_done:picnic"), 1);
    EXPECT_EQ(game().bones, bones + 2);
    EXPECT_EQ(std::count(toasts.begin(), toasts.end(), "EVENT: Picnic Snack  +2 bones"), 1);
    EXPECT_EQ(said(picnic->bubble.get()), "Ha ha! You want it, dog? Okay, it's yours!");
    step(0.1);
    EXPECT_NE(std::find(floated.begin(), floated.end(), "snack time!"), floated.end());
    EXPECT_EQ(picnic->sandwich.get(), nullptr);

    // The pet carries it off; 20 s later another one lies on the basket.
    const double picked = tree->physics_time();
    ASSERT_TRUE(walk_to(basket_top() + vec3(6.0f, 0.0f, 0.0f)));
    bite->drop();
    step(19.0 - (tree->physics_time() - picked));
    EXPECT_EQ(picnic->sandwich.get(), nullptr);
    step(1.5);
    Prop* second = picnic->sandwich.get();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(said(picnic->bubble.get()), "Mmm, sandwich number two!");
    step(1.0);
    EXPECT_NEAR(second->global_position().y, basket_top().y + 0.04f, 0.03f);
    ASSERT_TRUE(bite_at(second)) << where();
    EXPECT_EQ(count("picked:sandwich"), 2);
    EXPECT_EQ(count("event_done:picnic"), 1);
    EXPECT_GT(picnic->laugh, 0.0f);
}

TEST_F(PicnicTest, ASandwichTakenFarAwayCountsForNothingButOneThatVanishesIsServedAgain) {
    begin();
    step(1.0);
    Prop* s = picnic->sandwich.get();
    ASSERT_NE(s, nullptr);
    // Knocked 4 m off the blanket and picked up there: nothing, and no new sandwich.
    s->set_global_position(basket_top() + vec3(4.0f, 0.0f, 0.0f));
    step(1.0);
    place(s->global_position() + vec3(1.5f, 0.2f, 0.0f), s->global_position());
    ASSERT_TRUE(bite_at(s)) << where();
    EXPECT_EQ(count("event_done:picnic"), 0);
    EXPECT_EQ(picnic->sandwich.get(), s);
    bite->drop();
    step(25.0);
    EXPECT_EQ(sandwiches(), 1);
    // Gone without a pick (stored, eaten): served again after the delay.
    s->queue_free();
    step(19.0);
    EXPECT_EQ(sandwiches(), 0);
    step(1.5);
    EXPECT_EQ(sandwiches(), 1);
    ASSERT_NE(picnic->sandwich.get(), nullptr);
    EXPECT_EQ(said(picnic->bubble.get()), "Mmm, sandwich number two!");
}

TEST_F(PicnicTest, ABarkGetsAGreeting) {
    begin();
    picnic->on_bark(0.0f, picnic->global_position(), pet);
    EXPECT_EQ(said(picnic->bubble.get()), "Hello to you too!");
    EXPECT_GT(picnic->laugh, 0.0f);
}

TEST_F(PicnicTest, APetInTheSweepIsSoakedAtMostEveryOnePointFourSeconds) {
    struct Case {
        float out;  // m in front of the sprinkler
        bool soaked;
    };
    for (const Case c : {Case{2.0f, true}, Case{0.3f, false}, Case{3.3f, false}}) {
        SCOPED_TRACE(engine::format("%g m out", {c.out}));
        begin();
        soaked_at.clear();
        const vec3 spot = before_sprinkler(c.out);
        place({spot.x, 0.2f, spot.z}, sprinkler->global_position() + vec3(0.0f, 0.0f, -9.0f));
        step(20.0);
        EXPECT_EQ(soaked_at.empty(), !c.soaked);
        if (!c.soaked) continue;
        EXPECT_GE(soaked_at.size(), 3u);
        for (size_t i = 1; i < soaked_at.size(); ++i)
            EXPECT_GE(soaked_at[i] - soaked_at[i - 1], 1.39);
        EXPECT_EQ(sprinkler->passes, 0) << "no zoomies, no passes";
        EXPECT_EQ(count("event_done:sprinkler"), 0);
    }
}

TEST_F(PicnicTest, ThreeSoaksWithZoomiesPayTheSprinklerOnce) {
    begin();
    const vec3 spot = before_sprinkler(2.0f);
    place({spot.x, 0.2f, spot.z}, sprinkler->global_position() + vec3(0.0f, 0.0f, -9.0f));
    pet->bot_zoomies = true;  // held on the spot: every soak is a pass
    const int bones = game().bones;
    for (int f = 0; f < 60 * 60 && sprinkler->passes < 4; ++f) step(1.0 / 60);
    pet->bot_zoomies = false;
    ASSERT_EQ(sprinkler->passes, 4);
    std::vector<std::string> splashes;
    for (const std::string& t : floated)
        if (t.starts_with("splash") || t == "wheee!") splashes.push_back(t);
    EXPECT_EQ(splashes,
              (std::vector<std::string>{"splash 1/3!", "splash 2/3!", "splash 3/3!", "wheee!"}));
    EXPECT_TRUE(sprinkler->done);
    EXPECT_EQ(count("event_done:sprinkler"), 1);
    EXPECT_EQ(count("soaked"), 4);
    EXPECT_GE(game().bones, bones + 2);
    EXPECT_EQ(std::count(toasts.begin(), toasts.end(), "EVENT: Sprinkler Zoomies  +2 bones"), 1);
}

TEST_F(PicnicTest, TheJetPushesLightPropsAlongButNotHeavyOnes) {
    begin();
    place({-12.0f, 0.2f, 12.0f}, vec3(0.0f));
    const vec3 spot = before_sprinkler(2.0f);
    Prop* ball = Prop::spawn(*world, "ball", spot + vec3(0.0f, 0.15f, 0.0f));
    Prop* box = Prop::spawn(*world, "box", before_sprinkler(2.0f) + vec3(0.8f, 0.25f, 0.6f));
    step(0.5);
    const vec3 box_at = box->global_position();
    step(15.0);
    EXPECT_GT(engine::math::flat_distance(ball->global_position(), spot), 0.2f);
    EXPECT_LT(engine::math::flat_distance(box->global_position(), box_at), 0.02f);
}
