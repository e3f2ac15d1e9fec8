#include "game/components/wag.h"

#include "engine/io/json.h"
#include "game/components/verb_fixture.h"

using namespace verb_test;
using engine::Key;

namespace {

/// Stands in for the needs: a fixed mood.
class MoodFixture : public engine::Node, public MoodSource {
  public:
    explicit MoodFixture(float mood) : engine::Node("Needs"), mood(mood) {}
    float mood;
    float tail_wag() const override { return mood; }
};

/// Stands in for the life stage: a wag quirk with a chance and a line.
class StageFixture : public engine::Node, public StageQuirks {
  public:
    explicit StageFixture(Json wag) : engine::Node("LifeStage"), wag(std::move(wag)) {}
    Json wag;
    // The pointer leads into this node's own member, so it is good only while the node lives;
    // other verbs get null.
    const Json* quirk(std::string_view verb) const override {
        return verb == "wag" ? &wag : nullptr;
    }
};

struct WagTest : VerbFixture {
    Wag* wag_of(PetPawn* pet) {
        auto* w = pet->get_component_as<Wag>("wag");
        EXPECT_NE(w, nullptr);
        return w;
    }
    /// Replaces the pet's child `name` (a stand-in or the real one) with `node`.
    template <class T>
    T* replace(PetPawn* pet, const char* name, std::unique_ptr<T> node) {
        // The old child goes first, so that a lookup by name can't find it instead of the new one.
        // The pet then owns the node; the returned pointer is only for looking at it.
        if (engine::Node* old = pet->find_child(name)) pet->remove_child(old);
        return pet->add_child(std::move(node));
    }
};

}  // namespace

TEST_F(WagTest, TheButtonWagsHardAndGreetsWhoIsClose) {
    RecordingPet* pet = dog();
    Wag* wag = wag_of(pet);
    const vec3 at = pet->global_position();
    auto* near = actor(at + vec3(3.4f, 0, 0));
    auto* far = actor(at + vec3(0, 0, 3.6f));
    // In the reactable group but without the wag hook, so the greeting has to pass over it.
    actor<Bystander>(at + vec3(1, 0, 0));
    tree->step(120);
    const float everyday = pet->wag_amount;

    // The key stays down for two frames, yet counts as one press and one greeting.
    hold(key(Key::R), 2);
    EXPECT_EQ(bubble(pet), "wag wag!");
    EXPECT_EQ(near->wags, 1);
    EXPECT_EQ(near->from, pet);
    EXPECT_EQ(far->wags, 0);
    // Full wag while it lasts, then back to the everyday level.
    tree->step(60);
    EXPECT_GT(pet->wag_amount, 0.98f);
    tree->step(90);
    EXPECT_EQ(wag->wag_time_left(), 0.0f);
    EXPECT_NEAR(pet->wag_amount, everyday, 0.01f);

    // Locked or building, the button does nothing.
    for (bool build : {false, true}) {
        if (build)
            pet->build_mode = true;
        else
            pet->control_locked.hold("menu");
        hold(key(Key::R), 2);
        EXPECT_EQ(near->wags, 1);
        pet->build_mode = false;
        pet->control_locked.release("menu");
    }
}

TEST_F(WagTest, TheEverydayWagFollowsTheMoodAndTheSpeed) {
    struct Case {
        const char* what;
        float mood;  // < 0: no needs
        float speed;
        float level;
    };
    // Without needs the mood counts as 0.7, so standing gives 0.05 + 0.7 * 0.3 = 0.26. Speed adds
    // 0.3 at 6 and no more at 12: the sad pet gets 0.05 + 0.2 * 0.3 + 0.3 = 0.41.
    for (Case c : {Case{"no needs, standing", -1.0f, 0.0f, 0.05f + 0.7f * 0.3f},
                   Case{"no needs, running", -1.0f, 6.0f, 0.05f + 0.7f * 0.3f + 0.3f},
                   Case{"full needs, standing", 1.0f, 0.0f, 0.35f},
                   Case{"full needs, running", 1.0f, 6.0f, 0.65f},
                   Case{"sad, zooming", 0.2f, 12.0f, 0.05f + 0.06f + 0.3f}}) {
        SCOPED_TRACE(c.what);
        RecordingPet* pet = dog();
        if (engine::Node* needs = pet->find_child("Needs")) pet->remove_child(needs);
        if (c.mood >= 0.0f) replace(pet, "Needs", std::make_unique<MoodFixture>(c.mood));
        // The level is read before any step, while the velocity set here still stands.
        pet->velocity = {c.speed, 0, 0};
        EXPECT_NEAR(wag_of(pet)->everyday_level(), c.level, 1e-5);
        if (c.speed == 0.0f) {
            tree->step(90);  // the tail eases there
            EXPECT_NEAR(pet->wag_amount, c.level, 1e-3);
        }
        pet->queue_free();
        tree->step();
    }
}

TEST_F(WagTest, ALifeStageQuirkSpeaksItsLineByItsChance) {
    struct Case {
        Json quirk;
        const char* says;
    };
    // Chances of 1 and 0 settle the roll either way, so no case depends on luck.
    for (const Case& c :
         {Case{Json{{"chance", 1.0}, {"line", "waggy waggy!"}}, "waggy waggy!"},
          Case{Json{{"chance", 0.0}, {"line", "waggy waggy!"}}, "wag wag!"},
          Case{Json{{"line", "waggy waggy!"}}, "wag wag!"},  // no chance given: never
          Case{Json{{"chance", 1.0}}, "wag wag!"},           // the default line
          Case{Json::object(), "wag wag!"}}) {
        SCOPED_TRACE(c.quirk.dump());
        RecordingPet* pet = dog();
        replace(pet, "LifeStage", std::make_unique<StageFixture>(c.quirk));
        wag_of(pet)->wag();
        EXPECT_EQ(bubble(pet), c.says);
        pet->queue_free();
        tree->step();
    }
}
