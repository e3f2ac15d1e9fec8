// The stall vendor: a bark knocks its sausage loose, a bite takes it from its hand, a bark
// during the laugh that follows sends it after the pet, a wag pays a bone now and then, a splash
// makes it laugh, and a new sausage comes once it is idle again.
#include <glm/geometric.hpp>

#include "engine/scene/label3d.h"
#include "game/world/prop.h"
#include "street_fixture.h"

using namespace grivvy;
using glm::vec3;

namespace {

struct VendorFixture : StreetFixture {
    Vendor* vendor = nullptr;

    void begin(std::vector<std::string> args = {}) {
        StreetFixture::begin(std::move(args));
        vendor = street->vendor.get();
        ASSERT_NE(vendor, nullptr);
        ASSERT_TRUE(vendor->sausage);
        // The pet in front of the stall, facing the vendor (who faces -z).
        place(vendor->global_position() + vec3(0, 0.2f, -1.5f), vendor->global_position());
        run_for(0.2);
    }
    std::string line() const {
        return vendor->bubble && vendor->bubble->visible() ? vendor->bubble->text() : "";
    }
    /// A bark of `strength` from `distance` in front of the vendor.
    void bark(float strength, float distance) {
        vendor->on_bark(strength, vendor->global_position() + vec3(0, 0, -distance), pet);
    }
};

// ---- barks ----

struct BarkCase {
    float strength, distance;
    const char* line;  // null: not heard
};

struct VendorBarkTest : VendorFixture, ::testing::WithParamInterface<BarkCase> {};

TEST_P(VendorBarkTest, AHeardBarkStartlesItIntoDroppingTheSausage) {
    const BarkCase& c = GetParam();
    begin();
    engine::Ref<Prop> sausage = vendor->sausage;
    const vec3 at = vendor->global_position();
    bark(c.strength, c.distance);
    if (!c.line) {
        EXPECT_EQ(vendor->state, "idle");
        EXPECT_EQ(line(), "");
        run_for(0.6);
        EXPECT_EQ(vendor->sausage.get(), sausage.get());
        EXPECT_EQ(count("vendor_dropped"), 0);
        return;
    }
    EXPECT_EQ(vendor->state, "startled");
    EXPECT_EQ(line(), c.line);
    EXPECT_FALSE(vendor->sausage);
    EXPECT_TRUE(vendor->has_collision_exception_with(sausage.get()));
    // Still startled, it hears no second bark.
    bark(1.0f, 1.0f);
    EXPECT_EQ(line(), c.line);
    EXPECT_EQ(count("vendor_dropped"), 1);
    float hop = 0.0f;
    for (int f = 0; f < 36; ++f) {
        tree->step();
        hop = std::max(hop, vendor->global_position().y - at.y);
    }
    EXPECT_GT(hop, 0.15f);
    // 0.6 s later: a loose sausage in front of the stall, touching the vendor again soon.
    Prop* dropped = vendor->last_dropped.get();
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped, sausage.get());
    EXPECT_EQ(dropped->item_id, "sausage");
    EXPECT_FALSE(dropped->held_by);
    EXPECT_FALSE(dropped->frozen());
    EXPECT_LT(dropped->global_position().z, at.z - 0.3f);
    EXPECT_FALSE(vendor->has_collision_exception_with(dropped));
}

INSTANTIATE_TEST_SUITE_P(
    Barks, VendorBarkTest,
    ::testing::Values(BarkCase{1.0f, 2.0f, "Whoopsie! My sausages!"},
                      BarkCase{0.5f, 2.0f, "Oh my!"},
                      BarkCase{0.2f, 4.0f, nullptr},  // weak and far: not heard
                      BarkCase{0.2f, 2.0f, "Oh my!"}, BarkCase{0.35f, 8.0f, "Oh my!"}));

// ---- bites ----

struct VendorTest : VendorFixture {};

TEST_F(VendorTest, ABiteTakesTheSausageFromItsHandIntoThePetsMouth) {
    begin();
    Prop* sausage = vendor->sausage.get();
    auto* bite = pet->get_component_as<Bite>("bite");
    ASSERT_NE(bite, nullptr);
    EXPECT_EQ(vendor->offer_hint(), "[LMB / X] grab a sausage!");
    // The vendor, not the sausage in its hand, is what the bite finds.
    ASSERT_TRUE(bite_at(*vendor)) << where();
    EXPECT_EQ(bite->held.get(), sausage);
    EXPECT_EQ(bite->mode, Bite::Mode::Carry);
    EXPECT_EQ(sausage->held_by.get(), pet);
    const auto stole = std::find(events.begin(), events.end(), "stole:sausage");
    ASSERT_NE(stole, events.end());
    EXPECT_EQ(*(stole + 1), "picked:sausage");
    EXPECT_EQ(vendor->state, "laugh");
    EXPECT_EQ(line(), "Oh! You want one? Okay, just one!");
    // Nothing more to hand over.
    EXPECT_EQ(vendor->offer_hint(), "");
    EXPECT_EQ(vendor->offer_item(*pet), nullptr);
    // The pet keeps it: the vendor does not take it back.
    run_for(1.0);
    EXPECT_EQ(bite->held.get(), sausage);
}

TEST_F(VendorTest, ABarkDuringTheLaughAfterAGiftSendsItAfterThePet) {
    begin();
    ASSERT_NE(vendor->offer_item(*pet), nullptr);
    run_for(0.3);
    bark(1.0f, 1.5f);
    EXPECT_EQ(vendor->state, "startled");
    // The pet runs off across the plaza; after 0.7 s startled the vendor follows it, then laughs.
    place(vendor->global_position() + vec3(3.5f, 0.2f, -3.0f), vendor->global_position());
    run_for(0.75);
    EXPECT_EQ(vendor->state, "chase");
    const float gap = glm::length(pet->global_position() - vendor->global_position());
    run_for(1.0);
    EXPECT_LT(glm::length(pet->global_position() - vendor->global_position()), gap - 1.5f);
    run_for(1.6);
    EXPECT_EQ(vendor->state, "laugh");
    EXPECT_EQ(line(), "Ha ha! Enjoy it, dog!");
    // Then back to the stall.
    run_for(1.7);
    EXPECT_EQ(vendor->state, "idle");
    EXPECT_FALSE(vendor->_target);
    run_for(6.0);
    const vec3 d = vendor->global_position() - vendor->home;
    EXPECT_LT(glm::length(glm::vec2(d.x, d.z)), Vendor::HOME_REACH + 0.05f);
}

// ---- wags and splashes ----

TEST_F(VendorTest, WagsPayABoneAtMostEveryEightSeconds) {
    begin();
    // Only the vendor's bone counts here: no dare or wish pays for the events.
    for (const std::string& id : reg().dare_order) game().dares_done.add(id);
    game().impulses.clear();
    const int bones = game().bones;
    vendor->on_wag(*pet);
    EXPECT_EQ(vendor->state, "petting");
    EXPECT_EQ(line(), "Aww, hello sweetie!");
    EXPECT_EQ(game().bones, bones + 1);
    EXPECT_EQ(count("petted"), 1);
    // Petted again once idle: a friendly word, no bone.
    run_for(1.7);
    EXPECT_EQ(vendor->state, "idle");
    vendor->on_wag(*pet);
    EXPECT_EQ(vendor->state, "petting");
    EXPECT_EQ(game().bones, bones + 1);
    // Not while laughing.
    run_for(1.7);
    vendor->on_splashed(*pet);
    vendor->on_wag(*pet);
    EXPECT_EQ(vendor->state, "laugh");
    // 8 s after the first, a bone again.
    run_for(8.1 - 3.4);
    EXPECT_EQ(vendor->state, "idle");
    vendor->on_wag(*pet);
    EXPECT_EQ(game().bones, bones + 2);
    EXPECT_EQ(count("petted"), 2);
}

TEST_F(VendorTest, ASplashMakesItLaughWhenIdleAndOnlyTalkOtherwise) {
    begin();
    vendor->on_splashed(*pet);
    EXPECT_EQ(vendor->state, "laugh");
    EXPECT_EQ(line(), "Splashy! Ha ha!");
    run_for(1.5);
    EXPECT_EQ(vendor->state, "idle");
    EXPECT_EQ(line(), "");
    bark(1.0f, 1.0f);
    vendor->on_splashed(*pet);
    EXPECT_EQ(vendor->state, "startled");
    EXPECT_EQ(line(), "Splashy! Ha ha!");
}

// ---- restocking ----

TEST_F(VendorTest, ANewSausageSixSecondsAfterLosingOneOnceItIsIdle) {
    begin();
    ASSERT_NE(vendor->offer_item(*pet), nullptr);
    run_for(5.9);
    EXPECT_FALSE(vendor->sausage);
    run_for(0.2);
    Prop* fresh = vendor->sausage.get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(line(), "Fresh sausages!");
    EXPECT_EQ(fresh->held_by.get(), vendor);
    EXPECT_TRUE(fresh->frozen());
    run_for(0.1);
    EXPECT_LT(glm::length(fresh->global_position() - vendor->hand->global_position()), 1e-3f);

    // One that vanishes from its hand is lost; a new one waits until the vendor is idle.
    fresh->queue_free();
    run_for(0.1);
    EXPECT_FALSE(vendor->sausage);
    vendor->state = "laugh";
    vendor->_t = 8.0f;
    run_for(6.2);
    EXPECT_FALSE(vendor->sausage);
    run_for(2.0);
    EXPECT_EQ(vendor->state, "idle");
    EXPECT_TRUE(vendor->sausage);
}

// ---- names ----

struct NameCase {
    const char* lang;
    const char* species;  // null: no pet
    const char* name;
};

struct VendorNameTest : VendorFixture, ::testing::WithParamInterface<NameCase> {};

TEST_P(VendorNameTest, ItNamesThePetByItsSpeciesWord) {
    const NameCase& c = GetParam();
    std::vector<std::string> args{std::string("--lang=") + c.lang};
    if (c.species) args.push_back(std::string("--species=") + c.species);
    begin(args);
    EXPECT_EQ(vendor->_pet_name(c.species ? pet : nullptr), c.name);
}

INSTANTIATE_TEST_SUITE_P(Names, VendorNameTest,
                         ::testing::Values(NameCase{"en", "dog", "dog"},
                                           NameCase{"pt_BR", "dog", "cachorro"},
                                           NameCase{"en", "cat", "cat"},
                                           NameCase{"en", nullptr, "friend"},
                                           NameCase{"pt_BR", nullptr, "amigo"}));

TEST_F(VendorTest, ASpeciesWithoutADisplayNameIsAFriend) {
    begin();
    pet->species().erase("display_name");
    EXPECT_EQ(vendor->_pet_name(pet), "friend");
    EXPECT_EQ(vendor->_pet_name(street), "friend");  // a node that is no pet
}

}  // namespace
