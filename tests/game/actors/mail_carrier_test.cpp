// The mail carrier in the real yard: a bark scatters the letters, which stay by the porch; a
// pet on bot input brings them back, and the first letter of each visit pays.
#include "game/world/event_mail_carrier.h"

#include "actor_fixture.h"

using namespace actor_test;

namespace {

constexpr vec3 PET_AWAY{-12.0f, 0.2f, 12.0f};

struct MailTest : ActorTest {
    EventMailCarrier* carrier = nullptr;

    void begin() {
        ActorTest::begin();
        carrier = actor<EventMailCarrier>("Event_mail_carrier");
        ASSERT_NE(carrier, nullptr);
        game().borrowers_enabled = false;
        // A squirrel that happens to come near the pet would pay a dare of its own.
        if (engine::Node* squirrel = world->find_child("Squirrel")) squirrel->queue_free();
    }
    vec3 at() const { return carrier->global_position(); }
    /// A visit that has reached the porch and hands over the mail.
    void at_porch() {
        carrier->_arrive();
        carrier->set_global_position(carrier->_porch);
        carrier->state = "deliver";
        carrier->_t = 5.0f;
    }
    std::vector<Prop*> letters() const {
        std::vector<Prop*> out;
        for (const engine::Ref<Prop>& l : carrier->_letters)
            if (l) out.push_back(l.get());
        return out;
    }
    /// Runs until the carrier is in `state` (at most `limit` s).
    bool until(const std::string& state, double limit) {
        for (int f = 0; f < int(limit * 60) && carrier->state != state; ++f) tree->step();
        return carrier->state == state;
    }
};

}  // namespace

TEST_F(MailTest, AFullBarkAtThePorchScattersLettersThatStayInsideTheFencesNearThePorch) {
    // From every side of the carrier, so the letters fly toward the house, the lawn and along
    // the deck.
    for (vec3 side : {vec3(0, 0, 1), vec3(0, 0, -1), vec3(1, 0, 0), vec3(-1, 0, 0)}) {
        SCOPED_TRACE(engine::format("bark from (%g, %g)", {side.x, side.z}));
        begin();
        at_porch();
        place(PET_AWAY, vec3(0.0f));
        carrier->on_bark(1.0f, at() + side + vec3(0.0f, 0.4f, 0.0f), pet);
        EXPECT_EQ(carrier->state, "scattered");
        EXPECT_EQ(count("startled:mail_carrier"), 1);
        EXPECT_FALSE(carrier->bundle->visible());
        ASSERT_EQ(letters().size(), 3u);
        for (Prop* l : letters()) {
            EXPECT_EQ(l->item_id, "letter");
            // A velocity change of a few m/s, whatever a letter weighs.
            tree->step();
            EXPECT_LT(glm::length(l->linear_velocity()), 5.0f);
            EXPECT_GT(glm::length(l->linear_velocity()), 1.0f);
        }
        run_for(1.0);
        EXPECT_EQ(said(carrier->bubble.get()), "My letters! Can you help?");

        // Nobody is near a letter: after its wait, and the gusts meanwhile, it walks off.
        ASSERT_TRUE(until("walk_out", 40.0)) << carrier->state;
        EXPECT_EQ(said(carrier->bubble.get()), "Oh well, they'll turn up!");
        ASSERT_TRUE(until("away", 20.0));
        EXPECT_TRUE(carrier->_letters.empty());
        ASSERT_EQ(carrier->_yard_letters.size(), 3u);
        for (const engine::Ref<Prop>& l : carrier->_yard_letters) {
            ASSERT_TRUE(l);
            const vec3 p = l->global_position();
            EXPECT_LT(std::abs(p.x), 16.4f);
            EXPECT_LT(std::abs(p.z), 16.4f);
            EXPECT_GT(p.y, -0.05f) << "on the ground or the deck";
            EXPECT_LT(engine::math::flat_distance(p, carrier->_porch), 6.0f);
        }
    }
}

TEST_F(MailTest, LettersBroughtBackOnBotInputPayTheFirstOfEachVisit) {
    begin();
    // A bark from behind while it walks in: the letters fly ahead of it onto the lawn.
    carrier->_arrive();
    EXPECT_EQ(count("event_start:mail_carrier"), 1);
    ASSERT_TRUE(until("walk_in", 0.1));
    for (int f = 0; f < 20 * 60 && at().z > 3.0f; ++f) tree->step();
    const vec3 behind = at() + vec3(0.0f, 0.2f, 3.0f);
    place(behind, at());
    carrier->on_bark(1.0f, pet->mouth->global_position(), pet);
    ASSERT_EQ(carrier->state, "scattered");
    run_for(1.5);  // the letters land
    const int bones = game().bones;

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("letter " + std::to_string(i));
        std::vector<Prop*> loose = letters();
        ASSERT_FALSE(loose.empty());
        std::sort(loose.begin(), loose.end(), [&](Prop* a, Prop* b) {
            return glm::length(a->global_position() - pet->global_position()) <
                   glm::length(b->global_position() - pet->global_position());
        });
        // Bitten and carried back, it is handed over without a button (at once when the pet
        // bit it beside the carrier).
        const int before = carrier->returned;
        if (bite_at(loose[0])) {
            ASSERT_EQ(bite->held_id(), "letter");
            for (int f = 0; f < 10 * 60 && bite->is_carrying(); ++f)
                steer(at(), 1.0f), tree->step();
        }
        ASSERT_FALSE(bite->is_carrying()) << where();
        ASSERT_EQ(carrier->returned, before + 1) << where();
        EXPECT_EQ(carrier->returned, i + 1);
        EXPECT_EQ(count("event_done:mail_carrier"), 1);
        EXPECT_EQ(carrier->letters_left(), 2 - i);
    }
    EXPECT_EQ(game().bones, bones + 3);
    EXPECT_EQ(std::count(toasts.begin(), toasts.end(), "EVENT: Special Delivery  +3 bones"), 1);
    const std::vector<std::string> texts = floating();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Thank you, dog!"), texts.end());
    // All back: it leaves within 2 s.
    ASSERT_TRUE(until("walk_out", 2.1)) << carrier->state;
    EXPECT_EQ(said(carrier->bubble.get()), "Bye bye, little helper!");
    ASSERT_TRUE(until("away", 20.0));

    // The next visit pays again, for a letter that is already lying in the yard.
    Prop* old = Prop::spawn(*world, "letter", {-2.0f, 0.05f, 6.0f});
    place({-2.0f, 0.2f, 8.0f}, old->global_position());
    run_for(0.5);
    ASSERT_TRUE(bite_at(old)) << where();
    carrier->_arrive();
    for (int f = 0; f < 20 * 60 && bite->is_carrying(); ++f) steer(at(), 1.0f);
    ASSERT_FALSE(bite->is_carrying()) << where();
    EXPECT_EQ(count("event_done:mail_carrier"), 2);
    EXPECT_EQ(carrier->state, "walk_in");
}

TEST_F(MailTest, ItWaitsWhileAPetIsNearALetterAndLeavesOnceThePetIsAway) {
    begin();
    at_porch();
    place(at() + vec3(0.0f, 0.2f, 3.0f), at());
    carrier->on_bark(1.0f, at() + vec3(0.0f, 0.4f, 1.0f), pet);
    run_for(1.0);
    carrier->_t = 0.0f;
    run_for(0.5);
    EXPECT_EQ(carrier->state, "scattered");
    EXPECT_EQ(said(carrier->bubble.get()), "I'll wait right here!");
    place(PET_AWAY, vec3(0.0f));
    run_for(0.2);
    EXPECT_EQ(carrier->state, "walk_out");
    EXPECT_EQ(said(carrier->bubble.get()), "Oh well, they'll turn up!");
}

TEST_F(MailTest, ABarkReachesItOnlyOnTheWayInOrAtThePorchAndFromCloseEnough) {
    begin();
    place(PET_AWAY, vec3(0.0f));
    EXPECT_EQ(carrier->state, "away");
    carrier->on_bark(1.0f, at(), pet);
    EXPECT_EQ(carrier->state, "away");
    EXPECT_TRUE(carrier->_letters.empty());
    carrier->_arrive();
    // Reach 3 + 5 x strength: 4 m for a bark of 0.2.
    carrier->on_bark(0.2f, at() + vec3(0.0f, 0.0f, -4.5f), pet);
    EXPECT_EQ(carrier->state, "walk_in");
    carrier->on_bark(0.2f, at() + vec3(0.0f, 0.0f, -3.5f), pet);
    EXPECT_EQ(carrier->state, "scattered");
    EXPECT_EQ(carrier->_letters.size(), 3u);
}

TEST_F(MailTest, LeftLettersSettleIntoTheYardAndOnlyTheOldestUnwatchedOnesAreTidiedAway) {
    begin();
    place(PET_AWAY, vec3(0.0f));
    std::vector<engine::Ref<Prop>> first;
    for (int visit = 0; visit < 4; ++visit) {
        at_porch();  // a visit beginning while the last one's letters are listed settles them
        EXPECT_TRUE(carrier->_letters.empty());
        carrier->on_bark(1.0f, at() + vec3(0.0f, 0.4f, 1.0f), pet);
        if (visit == 0) first = carrier->_letters;
        run_for(0.5);
    }
    carrier->_arrive();
    // Twelve lay about; beyond nine, the oldest went.
    EXPECT_EQ(carrier->_yard_letters.size(), 9u);
    run_for(0.1);
    for (const engine::Ref<Prop>& l : first) EXPECT_FALSE(l);

    // Letters a pet stands near stay, however many.
    place(carrier->_porch + vec3(0.0f, 0.2f, 1.5f), carrier->_porch);
    at_porch();
    carrier->on_bark(1.0f, at() + vec3(0.0f, 0.4f, 1.0f), pet);
    run_for(0.5);
    carrier->_arrive();
    EXPECT_EQ(carrier->_yard_letters.size(), 12u);
}

TEST_F(MailTest, TheRecordsLettersAreKeptToASmallNumber) {
    const std::pair<Json, int> cases[] = {
        {Json::object(), 3},        {Json{{"letters", 5}}, 5},      {Json{{"letters", 1e8}}, 12},
        {Json{{"letters", -4}}, 0}, {Json{{"letters", "many"}}, 3},
    };
    for (const auto& [record, letters] : cases)
        EXPECT_EQ(MailCarrierConfig::from(record).letters, letters) << record.dump();
    const MailCarrierConfig c = MailCarrierConfig::from(Json{{"first_delay", -3}, {"bones", -1}});
    EXPECT_EQ(c.first_delay, 0.0f);
    EXPECT_EQ(c.bones, 0);
}
