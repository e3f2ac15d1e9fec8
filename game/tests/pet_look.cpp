// Checks of player 1's procedural body: its parts, the mud tint that reaches the coat but not
// the eyes, the yard's decoration, and three posed pictures (the pet, the house, the yard).
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/core/plugins.h"
#include "engine/io/format.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/primitives/capsule_mesh.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/autotest/autotest.h"
#include "game/components/element_state.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace {

// The limit is exclusive for tintable materials: a luminance of 0.96 passes as coat, while 0.97 or
// pure white at 1.0 counts as an eye.
constexpr float BRIGHT_AS_AN_EYE = 0.97f;  // luminance of the eye whites and above
constexpr float SAME_COLOR = 0.01f;        // per channel
constexpr int YARD_DECORATIONS = 8;        // multi-mesh layers at least
constexpr float SHOT_FOV = 55.0f;

// Counts the references that still hold a node, so an empty entry in the list is not taken for a
// body part.
int live(const std::vector<engine::Ref<engine::Node3D>>& parts) {
    int n = 0;
    for (const auto& p : parts) n += p ? 1 : 0;
    return n;
}

bool same_color(engine::Color a, engine::Color b) {
    return std::abs(a.r - b.r) < SAME_COLOR && std::abs(a.g - b.g) < SAME_COLOR &&
           std::abs(a.b - b.b) < SAME_COLOR;
}

/// The colour of the torso's whole-node material (white when it has none).
engine::Color coat_color(const PetPawn& pet) {
    const engine::MeshInstance3D* torso = pet.body_mesh.get();
    auto material =
        torso ? std::dynamic_pointer_cast<engine::StandardMaterial3D>(torso->material_override())
              : nullptr;
    // The cast also gives null for an override that is not a standard material. White then comes
    // back both before and after the mud, so the tint check fails instead of passing by accident.
    return material ? material->albedo_color : engine::colors::WHITE;
}

}  // namespace

/// The check plug-in `pet_look`.
class PetLookCheck : public CheckPlugin {
  public:
    PetLookCheck() : CheckPlugin("PetLook") {}

    engine::Task<> run(Autotest& t) override {
        PetPawn* pet = t.pawn.get();
        if (!pet) {
            t._check("look: plush body parts", false, "no pet");
            co_return;
        }
        // The mud is taken off before the pictures, so they show a clean coat. The later steps
        // fetch the pet from t.pawn again, as it may be gone after a wait.
        body_checks(t, *pet);
        co_await mud_checks(t);
        yard_check(t);
        co_await pictures(t);
        // The pictures make cameras of their own current, so the view is handed back to the pet's
        // camera at the end.
        if (PetPawn* p = t.pawn.get(); p && p->camera) p->camera->make_current();
    }

  private:
    static void body_checks(Autotest& t, PetPawn& pet) {
        const int ears = live(pet.ears), legs = live(pet.legs);
        t._check("look: plush body parts",
                 ears == 2 && legs == 4 && pet.tail && pet.head && pet.mouth,
                 engine::format("ears=%d legs=%d", {ears, legs}));
        const engine::MeshInstance3D* torso = pet.body_mesh.get();
        t._check("look: torso is a rounded capsule",
                 torso && std::dynamic_pointer_cast<engine::CapsuleMesh>(torso->mesh()));
        // The front must reach further than the top, and the top more than 0.1: top 0.30 with
        // front 0.35 passes, equal values fail.
        t._check("look: attach points follow the head (eyes bulge past the top)",
                 pet.head_top > 0.1f && pet.head_front > pet.head_top,
                 engine::format("top=%.2f front=%.2f", {pet.head_top, pet.head_front}));
    }

    static engine::Task<> mud_checks(Autotest& t) {
        PetPawn* pet = t.pawn.get();
        auto* element = pet ? pet->get_component_as<ElementState>("element_state") : nullptr;
        if (!element) {
            // Both checks are reported as failed under their usual names, so neither goes missing
            // from the results when the component is absent.
            t._check("look: eyes and nose are not tintable by mud", false, "no element state");
            t._check("look: mud still tints the coat", false, "no element state");
            co_return;
        }
        bool dim = true;
        // Looks through the materials the element state holds for tinting; a single one as bright
        // as an eye white is enough to fail. Empty entries are skipped.
        for (const auto& m : element->_mats)
            if (m && m->albedo_color.luminance() >= BRIGHT_AS_AN_EYE) dim = false;
        t._check("look: eyes and nose are not tintable by mud", dim);

        // Taken by value before the mud goes on, since the material's colour is expected to change
        // in place.
        const engine::Color clean = coat_color(*pet);
        element->add_mud(1.0f);
        co_await t._wait(0.2);
        pet = t.pawn.get();
        t._check("look: mud still tints the coat", pet && !same_color(coat_color(*pet), clean));
        // Clean again.
        element = pet ? pet->get_component_as<ElementState>("element_state") : nullptr;
        // The level is set straight to zero, and the wait gives the coat time to follow before the
        // pictures.
        if (element) element->mud = 0.0f;
        co_await t._wait(0.2);
    }

    static void yard_check(Autotest& t) {
        int layers = 0;
        // Only direct children of the yard are counted, so a layer nested deeper does not add to
        // the total. Without a world the count stays 0 and the check fails.
        if (Backyard* world = t.world.get())
            for (const auto& child : world->children())
                layers += dynamic_cast<engine::MultiMeshInstance3D*>(child.get()) ? 1 : 0;
        t._check("look: yard decorations built (fences, grass, flowers)",
                 layers >= YARD_DECORATIONS, layers);
    }

    static engine::Task<> pictures(Autotest& t) {
        t._place({0.0f, 0.2f, 5.0f}, {0.0f, 0.2f, 0.0f});
        co_await t._wait(0.5);
        PetPawn* pet = t.pawn.get();
        if (!pet) co_return;
        // Read after the wait, once the pet has had time to settle. The first camera is placed
        // relative to this point, while the house and yard pictures use fixed world positions.
        const glm::vec3 p = pet->global_position();
        co_await posed(t, p + glm::vec3(-1.4f, 0.75f, -1.6f), p + glm::vec3(0.0f, 0.45f, 0.0f),
                       "look_pet");
        co_await posed(t, {3.0f, 2.2f, -4.5f}, {0.0f, 2.2f, -12.0f}, "look_house");
        co_await posed(t, {0.0f, 13.0f, 15.0f}, {0.0f, 0.0f, -2.0f}, "look_yard");
    }

    /// A picture from a camera of its own at `from` looking at `at`.
    static engine::Task<> posed(Autotest& t, glm::vec3 from, glm::vec3 at, std::string name) {
        Backyard* world = t.world.get();
        if (!world) co_return;
        // The camera is a child of the yard, and the reference lets the end of this method see
        // whether it outlived the waits before freeing it.
        engine::Ref<engine::Camera3D> cam(world->make_child<engine::Camera3D>("LookShotCamera"));
        cam->set_fov(SHOT_FOV);
        // The position is set before look_at(), because the direction to the target depends on
        // where the camera stands.
        cam->set_global_position(from);
        cam->look_at(at);
        cam->make_current();
        co_await t._wait(0.3);
        co_await t._shot(std::move(name));
        if (engine::Camera3D* c = cam.get()) c->queue_free();
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::PetLookCheck);
