/*
 * Builds a round fixture with a floating caption and lets a pet use it through the offerer hook.
 * `setup` keeps the untranslated keys and a copy of the adverts and makes the children;
 * `offer_item` reads both on a later bite and returns null in either case. The two share
 * `cooldown` with the physics step: a use fills it, each step drains it.
 */
#include "game/world/need_station.h"

#include <algorithm>

#include "engine/io/json.h"
#include "engine/physics/shape.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/fx.h"

namespace grivvy {

using engine::Color;
using glm::vec3;

NeedStation::NeedStation()
    : engine::StaticBody3D("NeedStation"), adverts_(std::make_unique<Json>(Json::object())) {}

NeedStation::~NeedStation() = default;

void NeedStation::setup(const std::string& shown_name, const Json& adverts, const std::string& verb,
                        Color color, vec3 size) {
    station_name = shown_name;
    verb_text = verb;
    *adverts_ = adverts.is_object() ? adverts : Json::object();
    // Only the caption and the node name take the translated text. The fields keep the keys, which
    // `offer_hint` translates anew at each call.
    const std::string shown = tr(shown_name);
    std::string node_name = shown;
    std::erase(node_name, ' ');
    if (!node_name.empty()) set_name(node_name);

    set_collision_layer(layers::PROPS);
    set_collision_mask(0);
    // Keeps radius and height above zero: {0, 0, 0} becomes a radius of 0.005 m and a height of
    // 0.01 m. The z entry goes unused, as the station is round.
    size = glm::max(size, vec3(0.01f));
    const float radius = size.x * 0.5f;
    auto* shape = make_child<engine::CollisionShape3D>(
        std::make_shared<engine::CylinderShape3D>(radius, size.y), "Shape");
    shape->set_position({0, size.y * 0.5f, 0});
    // The second radius is 80% of the first, so the look tapers while the collision cylinder stays
    // straight.
    auto mesh = std::make_shared<engine::CylinderMesh>(radius, radius * 0.8f, size.y, 20);
    mesh->set_material(std::make_shared<engine::StandardMaterial3D>(color));
    auto* look = make_child<engine::MeshInstance3D>("Mesh");
    look->set_mesh(mesh);
    look->set_position({0, size.y * 0.5f, 0});
    auto* label = make_child<engine::Label3D>("Label");
    label->set_text(shown);
    label->set_font_size(28);
    label->set_outline_size(8);
    label->set_pixel_size(0.005f);
    label->set_billboard(true);
    label->set_position({0, size.y + LABEL_ABOVE, 0});
}

void NeedStation::physics_process(double dt) { cooldown = std::max(cooldown - float(dt), 0.0f); }

engine::RigidBody3D* NeedStation::offer_item(PetPawn& pet) {
    // 1-2. At most once per cooldown.
    if (cooldown > 0.0f) return nullptr;
    // Set before the effects, so a second bite in the same step ends at the check above. The timer
    // belongs to the station, so one pet's use makes the others wait too.
    cooldown = COOLDOWN;
    // 3. The pet's needs take the station's adverts.
    if (auto* needs = pet.get_component_as<Satisfiable>("needs")) needs->satisfy(*adverts_);
    // 4. The pet says the verb twice and squashes.
    const std::string verb = tr(verb_text);
    pet.say(trf("*%s %s*", {verb, verb}), 1.0f);
    pet.squash(0.2f);
    // 5. A soft sound and a small burst at the station.
    const vec3 at = global_position();
    if (Game* game = Game::get()) game->play_sfx("mmf", at, 1.3f);
    if (engine::Node* world = parent())
        Fx::burst(*world, at + vec3(0, 0.3f, 0), {engine::colors::WHITE, Color::hex("#ffe58a")}, 8,
                  2.0f, 0.05f, 0.5f);
    // 6. The event names the station.
    if (Game* game = Game::get()) game->emit_event("used:" + name());
    return nullptr;
}

std::string NeedStation::offer_hint() {
    return trf("[LMB / X] %s (%s)", {tr(verb_text), tr(station_name)});
}

}  // namespace grivvy
