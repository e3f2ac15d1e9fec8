// The main_street check plug-in run by the self-check harness over the shipped yard. The mail
// carrier and the gardener of the yard are stood in for by small fakes that answer the hooks
// the check drives, so its second half runs too.
#include <glm/geometric.hpp>

#include "game/autotest/autotest.h"
#include "game/world/prop.h"
#include "street_fixture.h"

using namespace grivvy;
using glm::vec3;

namespace {

constexpr vec3 PORCH{0.0f, 0.0f, -8.5f};
constexpr vec3 GATE_OUTSIDE{0.0f, 0.0f, 20.0f};

/// A mail carrier that scatters its letters at a full bark, waits while a pet is near one,
/// then walks out and is away once back at its start.
class FakeCarrier : public engine::Node3D, public MailCarrierControls, public BarkReactor {
  public:
    FakeCarrier() : engine::Node3D("Event_mail_carrier") {}
    std::string state = "away";
    float t = 0.0f;
    int visits = 0;
    std::vector<engine::Ref<Prop>> letters_, yard_letters;

    void _arrive() override {
        ++visits;
        state = "walk_in";
    }
    vec3 porch_point() const override { return PORCH; }
    vec3 start_point() const override { return GATE_OUTSIDE; }
    std::string carrier_state() const override { return state; }
    void set_carrier_state(const std::string& s) override { state = s; }
    void set_state_timer(float seconds) override { t = seconds; }
    std::vector<engine::Node*> letters() const override {
        std::vector<engine::Node*> out;
        for (const auto& l : letters_)
            if (l) out.push_back(l.get());
        return out;
    }
    void clear_yard_letters() override {
        for (auto& l : yard_letters)
            if (l) l->queue_free();
        yard_letters.clear();
    }
    void on_bark(float strength, vec3, engine::Node*) override {
        if (state != "deliver" || strength < 0.5f) return;
        state = "scattered";
        t = 3.0f;
        for (float dx : {-1.0f, 0.0f, 1.0f}) {
            Prop* l = Prop::spawn(*parent(), "letter", global_position() + vec3(dx, 0.3f, 1.0f));
            letters_.emplace_back(l);
            yard_letters.emplace_back(l);
        }
    }

  protected:
    void physics_process(double dt) override {
        t = std::max(t - float(dt), 0.0f);
        if (state == "scattered" && t <= 0.0f && !pet_near_a_letter()) state = "walk_out";
        if (state == "walk_out" && glm::length(global_position() - GATE_OUTSIDE) < 1.0f)
            state = "away";
    }

  private:
    bool pet_near_a_letter() const {
        for (engine::Node* n : tree()->nodes_in_group("player_pet"))
            for (const auto& l : letters_)
                if (auto* pet = dynamic_cast<engine::Node3D*>(n);
                    pet && l && glm::length(pet->global_position() - l->global_position()) < 2.5f)
                    return true;
        return false;
    }
};

class FakeGardener : public engine::Node3D, public PetNamer {
  public:
    FakeGardener() : engine::Node3D("Gardener") {}
    std::string _pet_name(const engine::Node*) const override { return "dog"; }
};

struct CheckTest : StreetFixture {
    /// The world under --autotest running only this check, with `carrier` and a gardener
    /// standing in for the yard's own (none when null).
    void start_check(std::unique_ptr<engine::Node> carrier) {
        start_world({"--autotest", "--only=main_street.cpp"});
        for (const char* name : {"Event_mail_carrier", "Gardener"})
            if (engine::Node* own = world->find_child(name)) own->queue_free();
        tree->step();  // gone before the stand-ins take their names
        if (carrier) {
            world->add_child(std::move(carrier));
            world->make_child<FakeGardener>();
        }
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
    auto made = std::make_unique<FakeCarrier>();
    FakeCarrier* carrier = made.get();
    start_check(std::move(made));
    engine::Ref<FakeCarrier> keep(carrier);
    run_to_end();
    const std::vector<std::string> lines = results();
    ASSERT_EQ(lines.size(), 14u);
    for (const std::string& line : lines) EXPECT_TRUE(line.starts_with("PASS  ")) << line;
    EXPECT_TRUE(lines[9].starts_with("PASS  npc: gardener names the pet by its species dog"));
    EXPECT_TRUE(lines[13].starts_with("PASS  mail: left-behind letters stay as yard toys"))
        << lines[13];
    EXPECT_EQ(tree->exit_code(), 0);
    // It tidied up: the yard's letters gone, the carrier away for the rest of the run, the
    // pet back in the yard.
    ASSERT_TRUE(keep);
    EXPECT_EQ(carrier->visits, 1);
    EXPECT_TRUE(carrier->yard_letters.empty());
    for (const auto& l : carrier->letters_) EXPECT_TRUE(!l || l->is_queued_for_deletion());
    EXPECT_GT(carrier->t, 590.0f);  // set to 600 s, counting down since
    EXPECT_LT(glm::length(world->pawn->global_position() - vec3(0, 0.5f, 4)), 0.5f);
}

TEST_F(CheckTest, WithoutTheCarrierOnlyTheStreetsNineChecksRun) {
    start_check(nullptr);
    run_to_end();
    const std::vector<std::string> lines = results();
    ASSERT_EQ(lines.size(), 9u);
    for (const std::string& line : lines) EXPECT_TRUE(line.starts_with("PASS  ")) << line;
    EXPECT_EQ(tree->exit_code(), 0);
}

TEST_F(CheckTest, ACarrierThatDoesNotAnswerTheHooksIsAFailureNotASkip) {
    start_check(std::make_unique<engine::Node3D>("Event_mail_carrier"));
    run_to_end();
    const std::vector<std::string> lines = results();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "FAIL  mail: carrier answers the check's hooks ");
    EXPECT_EQ(tree->exit_code(), 1);
}
