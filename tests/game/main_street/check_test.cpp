// The main_street check plug-in run by the self-check harness over the shipped yard, with the
// yard's own mail carrier and gardener, and without them.
#include <glm/geometric.hpp>

#include "game/autotest/autotest.h"
#include "game/world/event_mail_carrier.h"
#include "game/world/prop.h"
#include "street_fixture.h"

using namespace grivvy;
using glm::vec3;

namespace {

struct CheckTest : StreetFixture {
    /// The world under --autotest running only this check, with or without the yard's mail
    /// carrier and gardener.
    void start_check(bool with_actors) {
        start_world({"--autotest", "--only=main_street.cpp"});
        if (with_actors) return;
        for (const char* name : {"Event_mail_carrier", "Gardener"})
            if (engine::Node* own = world->find_child(name)) own->queue_free();
        tree->step();
    }
    void run_to_end() {
        for (int steps = 0; !tree->quit_requested() && steps < 60 * 60; ++steps) tree->step();
        ASSERT_TRUE(tree->quit_requested());
    }
    /// The result lines of the report.
    std::vector<std::string> results() const {
        std::vector<std::string> out;
        for (const std::string& line : console)
            if (line.starts_with("PASS  ") || line.starts_with("FAIL  ")) out.push_back(line);
        return out;
    }
};

}  // namespace

TEST_F(CheckTest, AllFourteenChecksPassWithTheCarrierAndTheGardener) {
    start_check(true);
    engine::Ref<EventMailCarrier> carrier(
        dynamic_cast<EventMailCarrier*>(world->find_child("Event_mail_carrier")));
    ASSERT_TRUE(carrier);
    run_to_end();
    const std::vector<std::string> lines = results();
    ASSERT_EQ(lines.size(), 14u);
    for (const std::string& line : lines) EXPECT_TRUE(line.starts_with("PASS  ")) << line;
    EXPECT_TRUE(lines[9].starts_with("PASS  npc: gardener names the pet by its species dog"));
    EXPECT_TRUE(lines[13].starts_with("PASS  mail: left-behind letters stay as yard toys"))
        << lines[13];
    EXPECT_EQ(tree->exit_code(), 0);
    // It tidied up: the letters gone, the carrier away for the rest of the run, the pet back
    // in the yard.
    ASSERT_TRUE(carrier);
    EXPECT_TRUE(carrier->_yard_letters.empty());
    EXPECT_TRUE(carrier->_letters.empty());
    EXPECT_GT(carrier->_t, 590.0f);  // set to 600 s, counting down since
    EXPECT_LT(glm::length(world->pawn->global_position() - vec3(0, 0.5f, 4)), 0.5f);
}

TEST_F(CheckTest, WithoutTheCarrierOnlyTheStreetsNineChecksRun) {
    start_check(false);
    run_to_end();
    const std::vector<std::string> lines = results();
    ASSERT_EQ(lines.size(), 9u);
    for (const std::string& line : lines) EXPECT_TRUE(line.starts_with("PASS  ")) << line;
    EXPECT_EQ(tree->exit_code(), 0);
}
