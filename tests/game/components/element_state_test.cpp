#include "game/components/element_state.h"

#include "engine/core/math.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/pawn/pet_fixture.h"

using namespace pet_test;
using engine::Color;

namespace {

/// An actor that notes being splashed.
class Splashee : public engine::Node3D, public SplashReactor {
  public:
    Splashee() : engine::Node3D("Splashee") { add_to_group("reactable"); }
    int splashed = 0;
    void on_splashed(PetPawn&) override { ++splashed; }
};

struct ElementTest : PetFixture {
    RecordingPet* pet = nullptr;
    ElementState* element = nullptr;

    void dog(vec3 at = {0, 0.2f, 0}, int index = 0) {
        pet = spawn("dog", index, at);
        settle(pet);
        element = pet->get_component_as<ElementState>("element_state");
        ASSERT_NE(element, nullptr);
    }
    static Color color_of(const engine::Node* mesh) {
        auto* m = dynamic_cast<const engine::MeshInstance3D*>(mesh);
        if (!m) return {};
        if (auto mat =
                std::dynamic_pointer_cast<engine::StandardMaterial3D>(m->material_override()))
            return mat->albedo_color;
        auto mat =
            std::dynamic_pointer_cast<engine::StandardMaterial3D>(m->surface_override_material(0));
        return mat ? mat->albedo_color : Color();
    }
    /// The first mesh under the head whose surface (not whole-node) material has `hex`.
    engine::Node* eye_part(const char* hex) const {
        for (const auto& c : pet->head->children())
            if (auto* m = dynamic_cast<engine::MeshInstance3D*>(c.get());
                m && !m->material_override() && color_of(m).to_hex() == Color::hex(hex).to_hex())
                return m;
        return nullptr;
    }
    /// Steps until `pred` holds (at most `seconds`); the seconds it took, or -1.
    template <class F>
    double until(F pred, double seconds) {
        for (int f = 0; f < int(seconds * 60); ++f) {
            if (pred()) return f / 60.0;
            tree->step(1);
        }
        return -1.0;
    }
};

}  // namespace

TEST_F(ElementTest, MudBrownsTheCoatButNeverTheEyesAndWashesOffInWater) {
    dog();
    ASSERT_FALSE(element->_mats.empty());
    const Color coat = color_of(pet->body_mesh.get());
    engine::Node* eye_white = eye_part("#fffaf0");
    ASSERT_NE(eye_white, nullptr);
    for (const auto& m : element->_mats) EXPECT_LT(m->albedo_color.luminance(), 0.97f);

    element->add_mud(1.0f);
    tree->step(1);
    const Color muddy = color_of(pet->body_mesh.get());
    const Color expect = coat.lerp(Color::hex(ElementState::MUD_COLOR), ElementState::MUD_TINT);
    EXPECT_NEAR(muddy.r, expect.r, 0.01f);
    EXPECT_NEAR(muddy.b, expect.b, 0.01f);
    EXPECT_EQ(color_of(eye_white).to_hex(), Color::hex("#fffaf0").to_hex());
    EXPECT_EQ(events["muddy"], 1);

    // Cleared: the next step shows the coat again.
    element->mud = 0.0f;
    tree->step(1);
    EXPECT_EQ(color_of(pet->body_mesh.get()).to_hex(), coat.to_hex());

    // Washing: about 0.67 s in the water takes full mud off; being soaked darkens the coat.
    element->add_mud(1.0f);
    EXPECT_EQ(events["muddy"], 1);  // not washed below 0.05 since: not announced again
    pet->in_water = 1;
    const double clean = until(
        [&] {
            element->soak(1.0f / 60.0f);
            return element->mud == 0.0f;
        },
        2.0);
    EXPECT_NEAR(clean, 1.0 / ElementState::WASH_RATE, 0.05);
    tree->step(1);
    EXPECT_EQ(element->wet, 1.0f);
    const Color soaked = color_of(pet->body_mesh.get());
    EXPECT_NEAR(soaked.r, coat.r * (1 - ElementState::WET_DARKEN), 0.01f);
    pet->in_water = 0;
    element->add_mud(1.0f);
    EXPECT_EQ(events["muddy"], 2);  // washed clean, it can be "so muddy!" again
}

TEST_F(ElementTest, AWetPetStandingStillShakesOnlyAboveTheDryingThreshold) {
    // Drying takes 1/15 a second: 0.4 falls below 0.35 before 1 s of standing has passed.
    struct Case {
        float wet;
        bool shakes;
    };
    float x = 0.0f;
    for (Case c : {Case{0.45f, true}, Case{0.4f, false}, Case{0.3f, false}}) {
        SCOPED_TRACE(c.wet);
        dog({x, 0.2f, 0});
        x += 6.0f;
        events.clear();
        element->wet = c.wet;
        const double t = until([&] { return events["shake"] > 0; }, 3.0);
        if (c.shakes) {
            EXPECT_NEAR(t, 1.0, 0.05);
            EXPECT_NEAR(element->wet, (c.wet - 1.0f / 15.0f) * 0.25f, 0.01f);
            EXPECT_GT(pet->shake_t, 0.0f);
            EXPECT_EQ(pet->bubble->text(), "shake shake!");
        } else {
            EXPECT_LT(t, 0.0);
        }
        pet->queue_free();
        tree->step(1);
    }
}

TEST_F(ElementTest, OutOfTheWaterTheShakeWaitsForTheFloorAndSplashesWithinRange) {
    dog();
    auto* near = world->make_child<Splashee>();
    auto* far = world->make_child<Splashee>();
    near->set_global_position(pet->global_position() + vec3(2.5f, 0, 0));
    far->set_global_position(pet->global_position() + vec3(0, 0, 2.6f));

    // Climbing out in mid-air: no shake until it lands, then one, leaving it at 0.25.
    pet->in_water = 1;
    tree->step(5);
    pet->in_water = 0;
    pet->set_global_position(pet->global_position() + vec3(0, 3.0f, 0));
    tree->step(1);
    const double t = until([&] { return events["shake"] > 0; }, 3.0);
    ASSERT_GT(t, 0.6);  // it was still falling after the half second
    EXPECT_TRUE(pet->is_on_floor());
    EXPECT_NEAR(element->wet, 0.25f, 0.02f);
    EXPECT_EQ(near->splashed, 1);
    EXPECT_EQ(far->splashed, 0);
    tree->step(180);
    EXPECT_EQ(events["shake"], 1);  // too dry to shake again
}

TEST_F(ElementTest, AMuddyWalkLeavesAlternatingFadingPrintsThatGoWithThePet) {
    dog();
    pet->set_rotation({0, -engine::math::PI * 0.5f, 0});  // facing +x
    element->mud = 1.0f;
    pet->bot_input = {1, 0};  // trot along +x
    tree->step(30);
    std::vector<engine::MeshInstance3D*> prints = element->_prints();
    ASSERT_GE(prints.size(), 3u);
    const vec3 right = pet->global_transform().basis[0];
    auto side = [&](engine::MeshInstance3D* p) {
        const float along_z = p->global_position().z - pet->global_position().z;
        return along_z * right.z > 0 ? 1 : -1;
    };
    for (size_t i = 1; i < prints.size(); ++i) {
        EXPECT_NE(side(prints[i]), side(prints[i - 1])) << i;
        EXPECT_NEAR(prints[i]->global_position().x - prints[i - 1]->global_position().x,
                    ElementState::PRINT_STEP, 0.1f)
            << i;
    }
    EXPECT_NEAR(element->mud, 1.0f - 0.004f * float(prints.size()), 1e-4);

    // Never more than the cap; each fades out and frees itself.
    tree->step(240);
    EXPECT_LE(int(element->_prints().size()), ElementState::PRINT_CAP);
    EXPECT_GT(int(element->_prints().size()), 30);
    pet->bot_input = {0, 0};
    tree->step(int((ElementState::PRINT_FADE + 0.5f) * 60));
    EXPECT_TRUE(element->_prints().empty());

    // Prints still fading leave with their pet.
    pet->bot_input = {1, 0};
    tree->step(60);
    ASSERT_FALSE(element->_prints().empty());
    pet->queue_free();
    tree->step(1);
    for (const auto& c : world->children()) EXPECT_NE(c->name().rfind("PawPrint", 0), 0u);
}
