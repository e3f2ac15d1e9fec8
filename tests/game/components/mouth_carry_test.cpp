/*
 * Spawns dogs and props in a stepped physics world and checks how a bite picks up, drags, drops,
 * tosses, steals and deposits things. A test usually settles a pet, lays a prop ahead of its
 * mouth, steps the tree so both come to rest, then bites by calling the component or by pressing
 * the "bite" action. Results are read from the component, the prop, the speech bubble and the game
 * events. Time is counted in steps of 1/60 s, so step counts decide which side of a delay a check
 * falls on.
 */
#include "game/components/mouth_carry.h"

#include "engine/core/math.h"
#include "game/core/collision_layers.h"
#include "game/pawn/pet_fixture.h"
#include "game/ui/prompts.h"
#include "game/world/prop.h"

using namespace pet_test;
using engine::RigidBody3D;

namespace {

/// A build site as the bite sees it: it wants one item id and notes what it was given.
class FixtureSite : public engine::Node3D, public DepositSite {
  public:
    FixtureSite(std::string wanted, float radius) : wanted_(std::move(wanted)), radius_(radius) {
        add_to_group("blueprint");
    }
    // Item ids in the order they were deposited; a body that is not a Prop is noted as "?".
    std::vector<std::string> got;
    bool wants(const std::string& item_id) const override { return item_id == wanted_; }
    // Freeing is deferred, so the body still exists when this returns and is gone only after a
    // further step.
    void deposit(RigidBody3D& body) override {
        auto* prop = dynamic_cast<Prop*>(&body);
        got.push_back(prop ? prop->item_id : "?");
        body.queue_free();
    }
    float deposit_radius() const override { return radius_; }

  private:
    std::string wanted_;
    float radius_;
};

/// An actor that acts when bitten: it hands over `gives` (possibly nothing).
class FixtureOfferer : public engine::StaticBody3D, public Offerer {
  public:
    FixtureOfferer() : engine::StaticBody3D("Offerer") {
        set_collision_layer(layers::CHARACTERS);
        make_child<engine::CollisionShape3D>(std::make_shared<engine::BoxShape3D>(vec3(0.3f)));
    }
    engine::Ref<RigidBody3D> gives;
    // Counts calls, including those that hand over nothing.
    int offers = 0;
    RigidBody3D* offer_item(PetPawn&) override {
        ++offers;
        return gives.get();
    }
    // The button mark occurs twice because the hint test expects the player's own tag in both
    // places.
    std::string offer_hint() override { return "[LMB / X] pat me ([LMB / X])"; }
};

struct BiteTest : PetFixture {
    // Complements `events`, which counts by name and so cannot show that a theft was announced
    // before the pick-up.
    std::vector<std::string> order;  // game events in the order raised

    void SetUp() override {
        PetFixture::SetUp();
        // At mass 20 this is the item the dog must refuse, whether it lies on the ground or is
        // handed over.
        reg().items.put(
            "anvil",
            Json{{"id", "anvil"}, {"shape", "box"}, {"size", {0.3, 0.3, 0.3}}, {"mass", 20.0}});
        game().game_event.connect(
            [this](const std::string& name, const Json&) { order.push_back(name); });
    }

    /// A settled dog facing -z (or `yaw`), and its bite component.
    Bite* dog(RecordingPet*& pet, vec3 at = {0, 0.2f, 0}, int index = 0, float yaw = 0.0f) {
        pet = spawn("dog", index, at);
        pet->set_rotation({0, yaw, 0});
        settle(pet);
        auto* bite = pet->get_component_as<Bite>("bite");
        // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_NE(bite, nullptr);
        return bite;
    }
    /// A prop lying on the ground `ahead` metres in front of the pet's mouth.
    Prop* before(PetPawn* pet, const char* id, float ahead, float lift = 0.05f) {
        // The mouth supplies x and z only; `lift` replaces the height, so it is measured from the
        // world's zero and not from the mouth.
        vec3 at = pet->mouth->global_position() + pet->forward() * ahead;
        at.y = lift;
        return Prop::spawn(*world, id, at);
    }
    // A hidden bubble reads as "", whatever text it last showed.
    std::string bubble(PetPawn* pet) {
        return pet->bubble->visible() ? pet->bubble->text() : std::string();
    }
    /// Puts a loose prop back in front of the mouth, at rest.
    void put_back(PetPawn* pet, Prop* prop, float ahead = 0.3f) {
        vec3 at = pet->mouth->global_position() + pet->forward() * ahead;
        at.y = 0.1f;
        prop->set_global_transform({glm::mat3(1.0f), at});
        // Without clearing both velocities, a prop that was just tossed would fly on from its new
        // place.
        prop->set_linear_velocity(vec3(0.0f));
        prop->set_angular_velocity(vec3(0.0f));
        tree->step(1);
    }
    float to_mouth(PetPawn* pet, engine::Node3D* body) {
        return glm::length(body->global_position() - pet->mouth->global_position());
    }
};

}  // namespace

TEST_F(BiteTest, MassDecidesBetweenCarryDragAndTooBig) {
    struct Case {
        const char* item;
        float ahead;
        Bite::Mode mode;
        const char* says;
    };
    // The bubble tells the outcomes apart as well: a carry is silent, a drag grunts and a refusal
    // complains.
    const Case cases[] = {
        {"stick", 0.3f, Bite::Mode::Carry, ""},
        {"plank", 0.3f, Bite::Mode::Drag, "hrrrng!"},
        {"crate", 0.55f, Bite::Mode::Drag, "hrrrng!"},
        {"anvil", 0.3f, Bite::Mode::None, "too big!"},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        RecordingPet* pet = nullptr;
        Bite* bite = dog(pet, {x, 0.2f, 0}, 0);
        // Earlier pets and props stay in the world, so the cases stand 8 m apart and cannot reach
        // each other's things.
        x += 8.0f;
        // The crate alone lies more than 0.5 ahead, so it starts at height 0.36 and the others at
        // 0.2.
        Prop* prop = before(pet, c.item, c.ahead, c.ahead > 0.5f ? 0.36f : 0.2f);
        tree->step(20);  // the prop settles
        events.clear();
        const bool held = bite->try_bite();
        EXPECT_EQ(held, c.mode != Bite::Mode::None);  // a refused bite reports failure
        EXPECT_EQ(bite->mode, c.mode);
        EXPECT_EQ(bite->is_carrying(), held);
        EXPECT_EQ(bubble(pet), c.says);
        // Only a carried prop is frozen; a dragged one stays in the simulation and is pulled
        // along.
        EXPECT_EQ(prop->frozen(), c.mode == Bite::Mode::Carry);
        EXPECT_EQ(prop->held_by.get(), held ? pet : nullptr);
        EXPECT_EQ(events["picked:" + std::string(c.item)], held ? 1 : 0);
        EXPECT_EQ(pet->has_collision_exception_with(prop), held);
        if (!held) {
            // The small tug toward the pet.
            EXPECT_GT(glm::dot(prop->linear_velocity(), -pet->forward()), 0.0f);
        }
    }
}

TEST_F(BiteTest, ALiveMouthLimitCarriesWhatWasDraggedBefore) {
    RecordingPet* pet = nullptr;
    Bite* bite = dog(pet);
    Prop* plank = before(pet, "plank", 0.3f);
    tree->step(10);
    ASSERT_TRUE(bite->try_bite());
    EXPECT_EQ(bite->mode, Bite::Mode::Drag);
    bite->drop();
    pet->species()["mouth"]["carry_mass_max"] = 3.0;  // a chew tier raises it in place
    // No step or put_back is needed, as the plank still lies in reach. The same component must now
    // choose Carry, which shows that the limit is read at the bite and not kept from the start.
    ASSERT_TRUE(bite->try_bite());
    EXPECT_EQ(bite->mode, Bite::Mode::Carry);
    EXPECT_EQ(bite->held.get(), plank);
}

TEST_F(BiteTest, CarriedStickRidesTheMouthDraggedPlankFollows) {
    RecordingPet* pet = nullptr;
    Bite* bite = dog(pet);
    Prop* stick = before(pet, "stick", 0.3f);
    tree->step(10);
    ASSERT_TRUE(bite->try_bite());
    pet->bot_input = {1, 0};  // run sideways
    for (int i = 0; i < 60; ++i) {
        tree->step(1);
        // Checked after every step, so a stick that lags behind and catches up later still fails.
        ASSERT_LT(to_mouth(pet, stick), 0.6f) << i;
    }
    // Proves the pet really ran; standing still would pass the distance check too.
    EXPECT_GT(flat_speed(pet), 4.0f);
    // A long thing lies across the mouth.
    EXPECT_NEAR(std::abs(glm::dot(stick->global_transform().basis[2], pet->forward())), 0.0f,
                0.05f);

    RecordingPet* other = nullptr;
    // Ten metres away, so the first dog and its stick play no part.
    Bite* drag = dog(other, {0, 0.2f, 10}, 1);
    Prop* plank = before(other, "plank", 0.3f);
    tree->step(10);
    ASSERT_TRUE(drag->try_bite());
    const vec3 start = plank->global_position();
    // The dog faces -z, so +z input backs it away from the plank, which has to follow for 1.5 s.
    other->bot_input = {0, 1};  // walk away backwards
    tree->step(90);
    EXPECT_EQ(drag->mode, Bite::Mode::Drag);
    EXPECT_GT(glm::length(plank->global_position() - start), 1.0f);
    // Dragging slows the pet to between 0.35 and 0.85 of its speed; the 1e-4 allows for float
    // rounding.
    EXPECT_LT(other->speed_mult, 0.85f + 1e-4f);
    EXPECT_GE(other->speed_mult, 0.35f);
}

TEST_F(BiteTest, TapDropsAndAHeldButtonTosses) {
    RecordingPet* pet = nullptr;
    Bite* bite = dog(pet);
    Prop* stick = before(pet, "stick", 0.3f);
    tree->step(10);

    // A tap: the stick falls out; held 0.35 s: it flies, "tossed:stick".
    input->press_action("bite");
    tree->step(2);
    input->release_action("bite");
    // The release needs a step of its own, or the next press would not count as a new one. The
    // first press picked the stick up; the second, 3 steps or 0.05 s long, drops it.
    tree->step(1);
    ASSERT_TRUE(bite->is_carrying());
    input->press_action("bite");
    tree->step(3);
    input->release_action("bite");
    tree->step(1);
    EXPECT_FALSE(bite->is_carrying());
    EXPECT_FALSE(stick->frozen());
    EXPECT_EQ(events["tossed:stick"], 0);

    put_back(pet, stick);
    // Grabbed by a direct call, so the press below can only mean drop or toss.
    ASSERT_TRUE(bite->try_bite());
    input->press_action("bite");
    tree->step(23);  // 0.38 s, still held
    // The button is still down here: the toss comes when the hold time is reached, not on release.
    EXPECT_FALSE(bite->is_carrying());
    EXPECT_EQ(events["tossed:stick"], 1);
    EXPECT_EQ(bubble(pet), "ptoo!");
    input->release_action("bite");

    // The throw speeds, with the pet running at 2 m/s to its right.
    vec3 f = pet->forward();
    // Forward cross up points right: for f = (0, 0, -1) it gives (1, 0, 0), so run is (2, 0, 0).
    vec3 run = glm::normalize(glm::cross(f, vec3(0, 1, 0))) * 2.0f;
    put_back(pet, stick);
    ASSERT_TRUE(bite->try_bite());
    // Set right before the drop with no step between, since a step would let the pet's movement
    // and gravity change the numbers.
    pet->velocity = run;
    bite->drop();
    vec3 v = stick->linear_velocity();
    // A drop passes on 0.8 of the pet's velocity plus 0.6 forward: facing -z and running at (2, 0,
    // 0), the stick leaves at (1.6, 0, -0.6).
    EXPECT_NEAR(glm::length(v - (run * 0.8f + f * 0.6f)), 0.0f, 1e-3f);
    for (float w :
         {stick->angular_velocity().x, stick->angular_velocity().y, stick->angular_velocity().z})
        EXPECT_LE(std::abs(w), 2.0f);

    put_back(pet, stick);
    ASSERT_TRUE(bite->try_bite());
    f = pet->forward();  // the run turned it a little
    run = glm::normalize(glm::cross(f, vec3(0, 1, 0))) * 2.0f;
    pet->velocity = run;
    bite->toss();
    v = stick->linear_velocity();
    // A toss keeps the same 0.8 share but adds 9.6 forward and 3.15 up: in the example above,
    // (1.6, 3.15, -9.6).
    EXPECT_NEAR(glm::length(v - (run * 0.8f + f * 9.6f + vec3(0, 3.15f, 0))), 0.0f, 1e-3f);
}

TEST_F(BiteTest, BitingWhatAFriendCarriesStealsIt) {
    RecordingPet* a = nullptr;
    RecordingPet* b = nullptr;
    Bite* mine = dog(a, {0, 0.2f, 0}, 0);
    Bite* theirs = dog(b, {0, 0.2f, -2.1f}, 1, engine::math::PI);  // nose to nose
    Prop* stick = before(a, "stick", 0.3f);
    tree->step(10);
    ASSERT_TRUE(mine->try_bite());
    // Forgets the first dog's own pick-up, so the list below holds the theft alone.
    order.clear();
    tree->step(2);  // in A's mouth
    // A prop held by another pet is a target itself, unlike one held by an offerer, where the
    // offerer is the target.
    ASSERT_EQ(theirs->candidate(), stick);
    ASSERT_TRUE(theirs->try_bite());
    EXPECT_EQ(bubble(a), "hey!");
    EXPECT_EQ(order, (std::vector<std::string>{"stole_from_friend", "picked:stick"}));
    EXPECT_FALSE(mine->is_carrying());
    EXPECT_EQ(theirs->held.get(), stick);
    EXPECT_EQ(stick->held_by.get(), b);
    // The robbed pet bumps into the stick again soon; the thief does not.
    tree->step(25);
    // 25 steps, about 0.42 s, are enough for the delayed restore after losing a prop.
    EXPECT_FALSE(a->has_collision_exception_with(stick));
    EXPECT_TRUE(b->has_collision_exception_with(stick));
}

TEST_F(BiteTest, AStaleRestoreNeverLetsThePetCollideWithWhatItHolds) {
    RecordingPet* pet = nullptr;
    Bite* bite = dog(pet);
    Prop* stick = before(pet, "stick", 0.3f);
    tree->step(10);
    // Another owner (a tug rope, say) keeps an exception of its own on the same pair.
    pet->add_collision_exception_with(stick);

    ASSERT_TRUE(bite->try_bite());
    bite->drop();
    tree->step(6);  // 0.1 s: the first restore is still pending
    ASSERT_TRUE(bite->grab(*stick));
    tree->step(30);  // the first drop's restore fired while the stick was held again
    EXPECT_TRUE(bite->is_carrying());
    // The pet's own query would be true here even if the bite had lost its exception, because the
    // other owner's still stands. The bite's own count shows the difference: the old hold is gone
    // and the new one remains.
    EXPECT_EQ(bite->exceptions_with(stick), 1);
    EXPECT_TRUE(pet->has_collision_exception_with(stick));

    bite->drop();
    tree->step(25);
    EXPECT_EQ(bite->exceptions_with(stick), 0);
    EXPECT_TRUE(pet->has_collision_exception_with(stick));  // the other owner's stays
    pet->remove_collision_exception_with(stick);
    // Exceptions on a pair add up, so this turns false only if the bite left none behind.
    EXPECT_FALSE(pet->has_collision_exception_with(stick));
}

TEST_F(BiteTest, AFreedPetLetsGoOfWhatItCarried) {
    RecordingPet* pet = nullptr;
    Bite* bite = dog(pet);
    Prop* stick = before(pet, "stick", 0.3f);
    tree->step(10);
    ASSERT_TRUE(bite->try_bite());
    tree->step(2);
    const float y = stick->global_position().y;
    pet->queue_free();
    // The pet and its component are destroyed during these steps, so `pet` and `bite` must not be
    // used below; only the stick is examined.
    tree->step(30);
    EXPECT_FALSE(stick->frozen());
    EXPECT_FALSE(stick->held_by);
    EXPECT_LT(stick->global_position().y, y - 0.2f);  // it fell
}

TEST_F(BiteTest, CarryingIntoAWantingSiteDepositsWithoutAButton) {
    RecordingPet* pet = nullptr;
    Bite* bite = dog(pet);
    Prop* stick = before(pet, "stick", 0.3f);
    tree->step(10);
    auto* balls_only = world->add_child(std::make_unique<FixtureSite>("ball", 2.4f));
    auto* sticks = world->add_child(std::make_unique<FixtureSite>("stick", 2.4f));
    // One site is in reach but wants a ball, the other wants the stick but is 4 m off with a
    // radius of 2.4, so neither condition alone may trigger a deposit.
    balls_only->set_global_position(pet->global_position() + vec3(1, 0, 0));
    sticks->set_global_position(pet->global_position() + vec3(4, 0, 0));
    ASSERT_TRUE(bite->try_bite());
    tree->step(5);
    EXPECT_TRUE(bite->is_carrying());  // out of reach of the site that wants it

    // 2.2 is inside the radius of 2.4, and +z is behind the pet, so it need not face the site.
    sticks->set_global_position(pet->global_position() + vec3(0, 0, 2.2f));
    tree->step(2);
    EXPECT_FALSE(bite->is_carrying());
    EXPECT_TRUE(balls_only->got.empty());
    EXPECT_EQ(sticks->got, std::vector<std::string>{"stick"});
    // Lets the deferred free finish, after which the component must hold no reference. `stick` is
    // no longer valid from here.
    tree->step(1);
    EXPECT_FALSE(bite->held);
    (void)stick;
}

TEST_F(BiteTest, OfferersHandOverOrActOnTheirOwn) {
    const std::string B = Prompts::tag("bite", 0);
    RecordingPet* pet = nullptr;
    Bite* bite = dog(pet);

    // Nothing in reach.
    EXPECT_EQ(bite->context_hint(), "");
    EXPECT_FALSE(bite->try_bite());
    EXPECT_EQ(bubble(pet), "chomp!");

    auto* offerer = world->add_child(std::make_unique<FixtureOfferer>());
    vec3 at = pet->mouth->global_position() + pet->forward() * 0.3f;
    offerer->set_global_position(at);
    // What a character holds is not a bite target of its own: the character is.
    Prop* sausage = Prop::spawn(*world, "sausage", at + vec3(0, 0.25f, 0) - pet->forward() * 0.1f);
    // Frozen, so it hangs where it was placed instead of falling away from the offerer.
    sausage->set_frozen(true);
    sausage->held_by = offerer;
    tree->step(1);
    EXPECT_EQ(bite->candidate(), offerer);
    EXPECT_EQ(bite->context_hint(), B + " pat me (" + B + ")");

    struct Case {
        const char* gives;  // item id, "body" for a plain rigid body, "" for nothing
        bool held;
        std::vector<std::string> raised;
        const char* says;
    };
    // An offer of nothing fails silently, without the "chomp!" of a bite at empty air. A plain
    // body has no item id, so it is announced as "thing" and raises no "picked" event. The anvil
    // counts as stolen before its mass gets it refused.
    const std::vector<Case> cases = {
        {"", false, {}, ""},
        {"ball", true, {"stole:ball", "picked:ball"}, ""},
        {"body", true, {"stole:thing"}, ""},
        {"anvil", false, {"stole:anvil"}, "too big!"},
    };
    // Gifts appear 20 m or more from the mouth, so only the handover can bring them into it.
    float x = 20.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gives);
        // Clears the previous case's line, which could otherwise be read as this one's.
        pet->bubble->hide();
        RigidBody3D* given = nullptr;
        if (std::string(c.gives) == "body") {
            given = world->make_child<RigidBody3D>("Thing");
            given->make_child<engine::CollisionShape3D>(
                std::make_shared<engine::SphereShape3D>(0.1f));
            given->set_mass(0.3f);
            given->set_global_position({x, 0.3f, 0});
        } else if (*c.gives) {
            given = Prop::spawn(*world, c.gives, {x, 0.3f, 0});
        }
        x += 3.0f;
        offerer->gives = given;
        tree->step(1);
        order.clear();
        EXPECT_EQ(bite->try_bite(), c.held);
        EXPECT_EQ(order, c.raised);
        EXPECT_EQ(bubble(pet), c.says);
        EXPECT_EQ(bite->held.get(), c.held ? given : nullptr);
        if (c.held) {
            EXPECT_EQ(bite->context_hint(), B + " drop   (hold: toss)");
            // Empties the mouth, so the next bite asks the offerer again.
            bite->drop();
        }
    }
    // One call per case: asking for the candidate or the hint must not trigger an offer.
    EXPECT_EQ(offerer->offers, 4);
    EXPECT_TRUE(sausage->frozen());  // never taken as a prop
    EXPECT_EQ(sausage->held_by.get(), offerer);

    // A loose prop in reach is named in the hint.
    offerer->queue_free();
    sausage->queue_free();
    Prop* ball = before(pet, "ball", 0.3f, 0.15f);
    tree->step(2);
    EXPECT_EQ(bite->candidate(), ball);
    // The hint shows the display name "Ball", not the id "ball".
    EXPECT_EQ(bite->context_hint(), B + " bite Ball");
}
