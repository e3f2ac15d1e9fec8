// The street's hydrants: bitten on with a spray, then hopping the pet to the other one that is
// on; which are on is saved, restored quietly and repaired when the save is malformed.
#include <glm/geometric.hpp>

#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/standard_material3d.h"
#include "street_fixture.h"

using namespace grivvy;
using glm::vec3;

namespace {

const engine::Color CAP_ON = engine::Color::hex("#4fb6ff");

struct HydrantTest : StreetFixture {
    Hydrant* yard = nullptr;
    Hydrant* far = nullptr;
    Json last_travel;

    void begin(std::vector<std::string> args = {}) {
        StreetFixture::begin(std::move(args));
        yard = street->hydrant("yard");
        far = street->hydrant("main_street");
        ASSERT_NE(yard, nullptr);
        ASSERT_NE(far, nullptr);
        game().game_event.connect([this](const std::string& name, const Json& data) {
            if (name == "fast_travel") last_travel = data;
        });
    }
    std::string said() const {
        return pet->bubble && pet->bubble->visible() ? pet->bubble->text() : "";
    }
    Json saved_section() { return save_json()["extra"]["main_street"]; }
};

TEST_F(HydrantTest, BittenOnOneByOneThenAHopFromTheStreetBackToTheYard) {
    begin();
    // The yard hydrant, by the gate.
    ASSERT_TRUE(bite_at(*yard)) << where();
    EXPECT_TRUE(yard->active);
    EXPECT_EQ(count("hydrant_on:yard"), 1);
    EXPECT_EQ(said(), "*splish!*");
    EXPECT_TRUE(yard->spray()->emitting());
    EXPECT_EQ(yard->cap_material()->albedo_color, CAP_ON);
    EXPECT_EQ(saved_section(), (Json{{"hydrants", {"yard"}}}));

    // A second bite at once counts for nothing; one after the cooldown finds no other hydrant.
    tap("bite");
    EXPECT_EQ(said(), "*splish!*");
    run_for(Hydrant::COOLDOWN);
    const vec3 stood = pet->global_position();
    tap("bite");
    EXPECT_EQ(said(), "*sniff* no other hydrant is on yet!");
    EXPECT_LT(glm::length(pet->global_position() - stood), 0.2f);
    EXPECT_EQ(count("fast_travel"), 0);

    // Out through the gate to the street's hydrant on the far sidewalk.
    for (vec3 target : {vec3(0, 0, 14), vec3(0, 0, 22)}) ASSERT_TRUE(walk_to(target)) << where();
    ASSERT_TRUE(bite_at(*far)) << where();
    EXPECT_TRUE(far->active);
    EXPECT_EQ(count("hydrant_on:main_street"), 1);
    EXPECT_EQ(saved_section(), (Json{{"hydrants", {"yard", "main_street"}}}));
    // The yard's spray has run its 3 s by now.
    EXPECT_FALSE(yard->spray()->emitting());

    // Both on: a bite hops the pet, camera and all, to the yard hydrant.
    run_for(Hydrant::COOLDOWN);
    tap("bite");
    EXPECT_EQ(count("fast_travel"), 1);
    EXPECT_EQ(last_travel, (Json{{"from", "main_street"}, {"to", "yard"}}));
    EXPECT_LT(glm::length(pet->global_position() - yard->arrive_point()), 0.3f) << where();
    EXPECT_LT(glm::length(pet->cam_rig->global_position() - yard->arrive_point()), 1.0f);
    EXPECT_EQ(said(), "Whoosh!");
    run_for(1.0);
    EXPECT_TRUE(pet->is_on_floor()) << where();
}

TEST_F(HydrantTest, ActivatingAHydrantStartsTheBitesCooldownToo) {
    begin();
    street->activate_hydrant("main_street");
    street->activate_hydrant("yard");
    street->activate_hydrant("no_such_hydrant");
    EXPECT_EQ(count("hydrant_on:yard"), 1);
    EXPECT_EQ(count("hydrant_on:main_street"), 1);
    EXPECT_EQ(saved_section(), (Json{{"hydrants", {"yard", "main_street"}}}));
    // Switched on as a bite would: a bite right after does nothing.
    place(yard->global_position() + vec3(0, 0.5f, -1.5f), yard->global_position());
    yard->offer_item(*pet);
    EXPECT_EQ(count("fast_travel"), 0);
    run_for(Hydrant::COOLDOWN + 0.05);
    yard->offer_item(*pet);
    EXPECT_EQ(count("fast_travel"), 1);
    EXPECT_LT(glm::length(pet->global_position() - far->global_position()), 3.0f) << where();
    // Once on, it stays on: activating again raises nothing.
    street->activate_hydrant("yard");
    EXPECT_EQ(count("hydrant_on:yard"), 1);
}

TEST_F(HydrantTest, SavedHydrantsComeBackOnQuietlyAndForeignIdsStayInFront) {
    user_file("grivvy_save.json",
              R"({"extra": {"main_street": {"hydrants": ["old_layout", "main_street"]}}})");
    begin();
    EXPECT_TRUE(far->active);
    EXPECT_FALSE(yard->active);
    EXPECT_EQ(far->cap_material()->albedo_color, CAP_ON);
    EXPECT_FALSE(far->spray()->emitting());
    for (const std::string& e : events) EXPECT_FALSE(e.starts_with("hydrant_on:")) << e;
    street->activate_hydrant("yard");
    EXPECT_EQ(saved_section(), (Json{{"hydrants", {"old_layout", "yard", "main_street"}}}));
}

// ---- a malformed save section ----

struct RepairCase {
    const char* section;   // the saved "main_street" value
    const char* repaired;  // what the section is after the street read it; null when absent
    bool yard_on;
};

struct HydrantRepairTest : HydrantTest, ::testing::WithParamInterface<RepairCase> {};

TEST_P(HydrantRepairTest, TheSectionIsRepairedOnReadAndTheFileKept) {
    const RepairCase& c = GetParam();
    const std::string text =
        std::string(R"({"bones": 4, "extra": {"main_street": )") + c.section + "}}";
    user_file("grivvy_save.json", text);
    begin();
    EXPECT_EQ(yard->active, c.yard_on);
    EXPECT_FALSE(far->active);
    const Json& extra = game().extra();
    ASSERT_EQ(extra.contains("main_street"), c.repaired != nullptr);
    if (c.repaired) {
        EXPECT_EQ(extra.at("main_street"), engine::json::parse(c.repaired).value());
    }
    // Nothing was lost: the file stands as it was until the next save.
    EXPECT_EQ(save_text(), text);
    EXPECT_EQ(game().bones, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, HydrantRepairTest,
    ::testing::Values(RepairCase{"5", nullptr, false}, RepairCase{R"(["yard"])", nullptr, false},
                      RepairCase{R"({"hydrants": "yard"})", R"({"hydrants": []})", false},
                      RepairCase{R"({"hydrants": ["yard", 3, null, {"a": 1}, "x"]})",
                                 R"({"hydrants": ["yard", "x"]})", true},
                      RepairCase{R"({"hydrants": ["yard"], "note": 1})",
                                 R"({"hydrants": ["yard"], "note": 1})", true}));

// ---- a hydrant on its own ----

struct HydrantAloneTest : WorldFixture {};

TEST_F(HydrantAloneTest, SwitchesOnButSavesNothingAndSendsNobodyAnywhere) {
    engine::Node3D* root = start_plain(true);
    auto made = std::make_unique<Hydrant>();
    made->setup("yard", nullptr, {0, 0, -1.5f});
    Hydrant* h = root->add_child(std::move(made));
    auto pet_made = std::make_unique<PetPawn>();
    pet_made->setup("dog");
    pet_made->set_position({0, 0.2f, -1.5f});
    PetPawn* pet = root->add_child(std::move(pet_made));
    int raised = 0;
    game().game_event.connect(
        [&](const std::string& name, const Json&) { raised += name == "hydrant_on:yard"; });
    EXPECT_EQ(h->name(), "Hydrant_yard");
    EXPECT_EQ(h->offer_hint(), "[LMB / X] turn on the hydrant");
    EXPECT_EQ(h->offer_item(*pet), nullptr);
    EXPECT_TRUE(h->active);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(h->offer_hint(), "[LMB / X] hydrant hop!");
    run_for(Hydrant::COOLDOWN + 0.05);
    const vec3 at = pet->global_position();
    EXPECT_EQ(h->offer_item(*pet), nullptr);
    EXPECT_LT(glm::length(pet->global_position() - at), 0.1f);
    EXPECT_FALSE(engine::io::exists(Game::save_path()));
}

}  // namespace
