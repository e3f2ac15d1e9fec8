// Pictures of what the dig, sniff and element state show, drawn by the GL renderer on SDL's
// offscreen driver: a muddy dog with its paw prints, and the yard in sniff mode. With
// GRIVVY_RENDER_SHOTS naming a folder every picture is saved there as PNG for a person to look
// at. Skips only where no GL window can be made at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/components/element_state.h"
#include "game/components/sniff.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "game/world/prop.h"
#include "shots_fixture.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

using shots::HEIGHT;
using shots::WIDTH;

using shots::Rect;

/// Mean value (brightness, 0..1) and saturation (0..1) of the pixels of `r`.
struct Tone {
    float value = 0.0f, saturation = 0.0f;
};
Tone tone(const engine::Image& img, Rect r) {
    r = {std::clamp(r.x0, 0, WIDTH), std::clamp(r.y0, 0, HEIGHT), std::clamp(r.x1, 0, WIDTH),
         std::clamp(r.y1, 0, HEIGHT)};
    double v = 0.0, s = 0.0;
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n) {
            const uint8_t* p =
                img.pixels().data() + (size_t(y) * img.width() + x) * engine::Image::CHANNELS;
            const float hi = std::max({p[0], p[1], p[2]}) / 255.0f;
            const float lo = std::min({p[0], p[1], p[2]}) / 255.0f;
            v += hi;
            s += hi > 0.0f ? (hi - lo) / hi : 0.0f;
        }
    return n ? Tone{float(v / n), float(s / n)} : Tone{};
}

struct PetStateShots : shots::YardShots {};

}  // namespace

// The dog after a dig in the flower bed and a romp: its coat browned, its eyes still bright,
// muddy prints on the path behind it.
TEST_F(PetStateShots, MuddyDogLeavesPrints) {
    auto* element = pet->get_component_as<ElementState>("element_state");
    ASSERT_NE(element, nullptr);
    advance(0.5);
    auto* cam = world->make_child<engine::Camera3D>("ShotCam");
    cam->set_fov(50.0f);
    const vec3 stop{-1.0f, 0.0f, 3.0f};
    cam->set_position(stop + vec3(1.6f, 1.3f, -2.0f));
    cam->look_at(stop + vec3(0.6f, 0.3f, 0.8f));
    cam->make_current();
    pet->set_global_position(stop + vec3(0.0f, 0.2f, 4.0f));
    pet->look_at(stop + vec3(0.0f, 0.2f, 0.0f));
    advance(0.5);

    // Clean, standing where it will stop: the coat as it is.
    pet->set_global_position(stop + vec3(0.0f, 0.2f, 0.0f));
    advance(0.3);
    const vec3 coat_at = pet->global_position() + vec3(0, 0.45f, 0);
    const Tone clean = tone(shoot("clean_dog"), sphere_box(*cam, coat_at, 0.15f));

    // Muddy, trotting back up the path to the same spot.
    pet->set_global_position(stop + vec3(0.0f, 0.2f, 4.0f));
    advance(0.3);
    element->add_mud(1.0f);
    for (int f = 0; f < 240 && glm::length(vec2(pet->global_position().x - stop.x,
                                                pet->global_position().z - stop.z)) > 0.2f;
         ++f) {
        pet->bot_input = {0.0f, -1.0f};
        advance(1.0 / 60.0);
    }
    pet->bot_input = {0.0f, 0.0f};
    advance(0.4);
    ASSERT_GE(element->_prints().size(), 4u);
    engine::Image img = shoot("muddy_dog");
    ASSERT_FALSE(img.empty());
    const Tone muddy =
        tone(img, sphere_box(*cam, pet->global_position() + vec3(0, 0.45f, 0), 0.15f));
    EXPECT_LT(muddy.value, clean.value * 0.8f) << "the coat darkened by mud";
    // A print behind the pet: dark brown on the lighter path.
    const vec3 print = element->_prints().front()->global_position();
    const Tone under_print = tone(img, sphere_box(*cam, print, 0.04f));
    const Tone beside = tone(img, sphere_box(*cam, print + vec3(0.35f, 0, 0), 0.04f));
    EXPECT_LT(under_print.value, beside.value) << "a paw print on the ground";
}

// The yard from above while the dog sniffs: colours drained, sniffables lit up.
TEST_F(PetStateShots, SniffModeGreysTheYard) {
    auto* sniff = pet->get_component_as<Sniff>("sniff");
    ASSERT_NE(sniff, nullptr);
    auto* cam = world->make_child<engine::Camera3D>("ShotCam");
    cam->set_fov(55.0f);
    cam->set_position({0.0f, 13.0f, 15.0f});
    cam->look_at({0.0f, 0.0f, -2.0f});
    cam->make_current();
    advance(0.5);
    Prop* crate = nullptr;  // the one on the lawn at the left
    for (const auto& c : world->children())
        if (auto* p = dynamic_cast<Prop*>(c.get());
            p && p->item_id == "crate" && glm::length(p->global_position() - vec3(-12, 0, 6)) < 1)
            crate = p;
    ASSERT_NE(crate, nullptr);
    const Rect lawn{0, HEIGHT / 3, WIDTH, HEIGHT};
    const Rect on_crate = sphere_box(*cam, crate->global_position(), 0.2f);
    engine::Image colour = shoot("yard_colour");
    const Tone before = tone(colour, lawn);
    const Tone crate_before = tone(colour, on_crate);

    sniff->set_active(true);
    advance(0.6);  // the greying tween takes 0.3 s
    engine::Image img = shoot("sniff_mode");
    ASSERT_FALSE(img.empty());
    const Tone after = tone(img, lawn);
    EXPECT_LT(after.saturation, before.saturation * 0.5f) << "the colours drained";
    EXPECT_LT(after.value, before.value) << "and dimmed";
    // Lit up, the crate stands out from the grey lawn far more than it did in colour.
    EXPECT_GT(tone(img, on_crate).value - after.value, crate_before.value - before.value + 0.1f)
        << "the crate lit up";

    // Off: the colours come back.
    sniff->set_active(false);
    advance(0.6);
    EXPECT_NEAR(tone(shoot("sniff_off"), lawn).saturation, before.saturation, 0.02f);
}
