// The gear check plug-in run by the harness as `--only=gear.cpp`: on the shipped yard, on gear
// records with other numbers, and with launched balls that vanish.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "game/autotest/autotest.h"
#include "game/components/extra/gear.h"
#include "game/gear/gear_db.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/world_fixture.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

struct GearCheckRun : WorldFixture {
    Autotest* harness = nullptr;

    /// Starts the yard under the harness and runs it to its end.
    void run_checks(bool shipped = true, std::function<void()> before = {}) {
        // A grown-up dog: the labels print the species' own jump speed.
        start_world({"--autotest", "--only=gear.cpp"}, shipped, [this, before = std::move(before)] {
            grown_up_pets();
            if (before) before();
        });
        harness = dynamic_cast<Autotest*>(world->child(-1));
        ASSERT_NE(harness, nullptr);
        for (int i = 0; i < 60 * 40 && !tree->quit_requested(); ++i) tree->step();
        ASSERT_TRUE(tree->quit_requested());
    }
    std::vector<std::string> lines(const char* word) const {
        std::vector<std::string> out;
        for (const std::string& line : harness->results)
            if (line.starts_with(word)) out.push_back(line);
        return out;
    }
    bool has_line(const std::string& line) const {
        return std::find(harness->results.begin(), harness->results.end(), line) !=
               harness->results.end();
    }
};

}  // namespace

TEST_F(GearCheckRun, AllElevenPassOnTheShippedYardAndEverythingIsPutBack) {
    user_file("grivvy_save.json", R"({"version": 1, "extra": {"gear":
        {"owned": ["cape_glider"], "equipped": {"0": "cape_glider"}, "note": "mine"}}})");
    run_checks();
    EXPECT_EQ(tree->exit_code(), 0);
    EXPECT_EQ(lines("PASS  ").size(), 11u);
    EXPECT_TRUE(lines("FAIL").empty());
    EXPECT_TRUE(has_line("PASS  gear: booties jump +25% 6.00 -> 7.50"));
    EXPECT_TRUE(has_line("PASS  gear: live balls capped at 8 8"));
    EXPECT_TRUE(console_has("AUTOTEST PASS (0 failures)"));

    // Put back: the section as it was, the cape worn, the pet at home, no balls.
    EXPECT_EQ(game().extra()["gear"], Json::parse(R"({"owned": ["cape_glider"],
        "equipped": {"0": "cape_glider"}, "note": "mine"})"));
    PetPawn* pet = world->pawn.get();
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->get_component_as<Gear>("gear")->equipped, "cape_glider");
    EXPECT_NEAR(ej::num(pet->loco(), "jump_velocity", 0.0), 6.0, 1e-6);
    EXPECT_TRUE(tree->nodes_in_group(Gear::BALL_GROUP).empty());
}

TEST_F(GearCheckRun, TheChecksReadTheirNumbersFromTheGearRecords) {
    // The shipped data with gear of other numbers: a stronger boost, a fast slow glide, a hard
    // bounce that needs a higher drop, and a cap of three balls.
    engine::io::set_game_dir({});
    const std::filesystem::path data = std::filesystem::canonical(engine::io::game_path("data"));
    engine::io::set_game_dir(game_dir.path());
    std::filesystem::copy(data, game_dir / "data", std::filesystem::copy_options::recursive);
    const std::filesystem::path shipped = data / "packs/gear/gear.json";
    Json gear = ej::parse(engine::io::read_file(shipped).value_or("")).value_or(Json::object());
    for (Json& rec : gear["gear"]) {
        const std::string id = ej::text(rec, "id");
        if (id == "bounce_booties") {
            rec["jump_mult"] = 1.5;
            rec["min_impact"] = 12.0;
        }
        if (id == "cape_glider") rec["glide_fall_speed"] = -1.0;
        if (id == "ball_hat") rec["max_live"] = 3;
    }
    game_file("data/packs/gear/gear.json", gear.dump());

    run_checks(false);
    EXPECT_EQ(tree->exit_code(), 0);
    EXPECT_EQ(lines("PASS  ").size(), 11u);
    EXPECT_TRUE(has_line("PASS  gear: cape caps fall speed vy=-1.00 gliding=true"));
    EXPECT_TRUE(has_line("PASS  gear: booties jump +50% 6.00 -> 9.00"));
    EXPECT_TRUE(has_line("PASS  gear: live balls capped at 3 3"));
}

TEST_F(GearCheckRun, TheBallCheckFailsWhenNoBallStays) {
    run_checks(true, [this] {
        // Every launched ball leaves the group at once, as if the hat launched nothing.
        game().game_event.connect([this](const std::string& name, const Json&) {
            if (name != "ball_launched") return;
            for (engine::Node* n : tree->nodes_in_group(Gear::BALL_GROUP))
                n->remove_from_group(Gear::BALL_GROUP);
        });
    });
    EXPECT_EQ(tree->exit_code(), 1);
    EXPECT_EQ(lines("FAIL").size(), 1u);
    EXPECT_TRUE(has_line("FAIL  gear: live balls capped at 8 0"));
}
