#include "game/components/sniff.h"

#include "engine/scene/mesh_instance3d.h"
#include "game/components/dig.h"
#include "game/pawn/pet_fixture.h"
#include "game/world/prop.h"
#include "game/world/world_hooks.h"

using namespace pet_test;
using engine::JoyAxis;
using engine::Key;

namespace {

/// Stands in for the world: notes each sniff-mode call.
class Greying : public engine::Node, public SniffListener {
  public:
    Greying() : engine::Node("Greying") { add_to_group("sniff_listeners"); }
    std::vector<bool> calls;
    bool grey() const { return !calls.empty() && calls.back(); }
    void on_sniff_mode(bool on) override { calls.push_back(on); }
};

/// A sniffable thing that is not a prop.
class Scent : public engine::Node3D, public Sniffable {
  public:
    Scent() : engine::Node3D("Scent") { add_to_group("sniffable"); }
    bool lit = false;
    int lit_calls = 0;
    void set_sniff_highlight(bool on) override {
        lit = on;
        lit_calls += on ? 1 : 0;
    }
};

struct SniffTest : PetFixture {
    Greying* greying = nullptr;
    Scent* scent = nullptr;

    void SetUp() override {
        PetFixture::SetUp();
        greying = world->make_child<Greying>();
        scent = world->make_child<Scent>();
        scent->set_position({20, 0, 20});  // far from every pet
    }
    Sniff* sniff_of(PetPawn* pet) {
        auto* s = pet->get_component_as<Sniff>("sniff");
        EXPECT_NE(s, nullptr);
        return s;
    }
    void press_v() {
        input->press_key(Key::V);
        tree->step(1);
        input->release_key(Key::V);
        tree->step(1);
    }
    /// The sniff overlay on a prop's mesh, or null.
    static const engine::Material* lit_mesh(Prop* prop) {
        auto* mesh = dynamic_cast<engine::MeshInstance3D*>(prop->child(1));
        return mesh ? mesh->material_overlay().get() : nullptr;
    }
    int texts(const std::string& text) const {
        int n = 0;
        for (const auto& c : world->children())
            if (auto* l = dynamic_cast<engine::Label3D*>(c.get()); l && l->text() == text) ++n;
        return n;
    }
};

}  // namespace

TEST_F(SniffTest, TheSniffButtonTogglesGreyingHighlightsAndLearnsANearSmellOnce) {
    RecordingPet* pet = spawn("dog");
    settle(pet);
    Sniff* sniff = sniff_of(pet);
    ASSERT_NE(sniff, nullptr);
    vec3 near = pet->mouth->global_position() + pet->forward() * 1.5f;
    near.y = 0.05f;
    Prop::spawn(*world, "stick", near);
    Prop* far_ball = Prop::spawn(*world, "ball", pet->global_position() + vec3(6, 0.2f, 0));
    tree->step(1);
    ASSERT_FALSE(game().smells.contains("stick"));

    // On: the world greys, everything sniffable lights up at once, the near stick is learnt.
    press_v();
    EXPECT_TRUE(sniff->active);
    EXPECT_EQ(greying->calls, std::vector<bool>{true});
    EXPECT_TRUE(scent->lit);
    EXPECT_NE(lit_mesh(far_ball), nullptr);
    EXPECT_EQ(pet->bubble->text(), "sniff...");
    EXPECT_TRUE(game().smells.contains("stick"));
    EXPECT_FALSE(game().smells.contains("ball"));  // 6 m away
    EXPECT_EQ(events["smelled"], 1);
    EXPECT_EQ(texts("sniff sniff!"), 1);
    EXPECT_LT(pet->head->rotation().x, 0.0f);  // the nose goes down

    // It keeps looking every 0.25 s, but learns the stick once.
    const int lit = scent->lit_calls;
    tree->step(62);
    EXPECT_EQ(scent->lit_calls, lit + 4);
    EXPECT_EQ(events["smelled"], 1);
    EXPECT_EQ(texts("sniff sniff!"), 1);

    // A lock does not end it: a dig holds the pet, the sniff goes on and V does nothing.
    pet->get_component_as<Dig>("dig")->start();
    press_v();
    EXPECT_TRUE(sniff->active);
    tree->step(45);
    EXPECT_FALSE(pet->control_locked);

    // Off, by the left trigger this time: colour back, lights off, the head level.
    input->move_axis(JoyAxis::TriggerLeft, 1.0f);
    tree->step(1);
    input->move_axis(JoyAxis::TriggerLeft, 0.0f);
    tree->step(1);
    EXPECT_FALSE(sniff->active);
    EXPECT_EQ(greying->calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(scent->lit);
    EXPECT_EQ(lit_mesh(far_ball), nullptr);
    EXPECT_FLOAT_EQ(pet->head->rotation().x, 0.0f);
}

TEST_F(SniffTest, TheWorldStaysGreyWhileAnotherPetStillSniffs) {
    RecordingPet* one = spawn("dog", 0, {0, 0.2f, 0});
    RecordingPet* two = spawn("dog", 1, {4, 0.2f, 0});
    tree->step(1);
    Sniff* a = sniff_of(one);
    Sniff* b = sniff_of(two);
    a->set_active(true);
    b->set_active(true);
    tree->step(1);
    ASSERT_TRUE(greying->grey());
    ASSERT_TRUE(scent->lit);

    // The first stops: the world stays grey and the lights stay on.
    a->set_active(false);
    tree->step(1);
    EXPECT_TRUE(greying->grey());
    EXPECT_TRUE(scent->lit);
    EXPECT_FLOAT_EQ(one->head->rotation().x, 0.0f);
    // The last stops: only now the colour comes back and the lights go out.
    b->set_active(false);
    EXPECT_FALSE(greying->grey());
    EXPECT_FALSE(scent->lit);

    // A sniffing pet that leaves takes its sniff along.
    b->set_active(true);
    ASSERT_TRUE(greying->grey());
    two->queue_free();
    tree->step(1);
    EXPECT_FALSE(greying->grey());
    EXPECT_FALSE(scent->lit);
}
