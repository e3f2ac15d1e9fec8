/*
 * Turns item records into rigid bodies and handles what happens to them in motion: the thud on
 * contact and the one-time "knocked" event. `spawn` runs `setup`, adds the prop to its parent and
 * only then places it. `setup` keeps the record per prop, but takes shape, mesh, material and
 * bounce from a cache keyed by item id. Each physics step stores the speed that `on_impact` reads
 * when a contact begins.
 */
#include "game/world/prop.h"

#include <algorithm>
#include <map>

#include "engine/core/math.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "engine/physics/shape.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/capsule_mesh.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;

namespace {

constexpr float FRICTION = 0.8f;
constexpr float ROUGHNESS = 0.8f;
constexpr float SHADOW_MIN_SIZE = 0.25f;
constexpr float MAX_MASS = 10000.0f;
constexpr glm::vec3 DEFAULT_SIZE{0.3f, 0.3f, 0.3f};
constexpr float BOX_HEAVY_MASS = 0.4f, BOX_HEAVY_LINEAR_DAMP = 0.3f;
constexpr float ANGULAR_DAMP = 0.5f, SPHERE_ANGULAR_DAMP = 1.5f;
constexpr float CCD_BELOW_MASS = 0.5f;
constexpr int MAX_CONTACTS = 2;
constexpr const char* GNOME = "gnome";

enum class Kind { Box, Sphere, Capsule, Cylinder };

/// What every prop of one item id shares: made from the record the first time the id is needed.
struct ItemLook {
    Kind kind = Kind::Box;
    std::shared_ptr<engine::Shape3D> shape;
    glm::vec3 size{0.3f};
    std::shared_ptr<engine::PrimitiveMesh> mesh;
    std::shared_ptr<engine::StandardMaterial3D> material;
    // Not read from the record: `make_look` leaves it alone, so all items share this value.
    float friction = FRICTION;
    float bounce = 0.1f;
    bool casts_shadow = true;
};

// A missing or unknown shape word ends up as a box.
Kind kind_of(const std::string& shape) {
    if (shape == "sphere") return Kind::Sphere;
    if (shape == "capsule") return Kind::Capsule;
    if (shape == "cylinder") return Kind::Cylinder;
    return Kind::Box;
}

// Without a registry the record holds just the id, and the defaults fill the rest: a white 0.3 m
// box of 0.5 kg.
Json item_record(std::string_view id) {
    if (Registry* r = Registry::get()) return r->get_item(id);
    return Json{{"id", std::string(id)}};
}

ItemLook make_look(const Json& item) {
    ItemLook look;
    look.kind = kind_of(ej::text(item, "shape", "box"));
    // The size array as given, each entry clamped; a short array keeps the defaults.
    const Json& arr = ej::array(item, "size");
    auto size_at = [&](size_t i) {
        float v = static_cast<float>(ej::num_at(arr, i, DEFAULT_SIZE[int(i)]));
        return std::clamp(v, Prop::MIN_SIZE, Prop::MAX_SIZE);
    };
    float largest = 0.0f;
    // Only entries the record gives count toward the largest extent. `[0.1]` yields 0.1 although
    // the size becomes {0.1, 0.3, 0.3}; an empty array counts all three defaults and yields 0.3.
    size_t given = arr.empty() ? 3 : std::min<size_t>(arr.size(), 3);
    for (size_t i = 0; i < given; ++i) largest = std::max(largest, size_at(i));
    glm::vec3 size(size_at(0), size_at(1), size_at(2));
    look.size = size;

    // What the size entries mean depends on the kind: a sphere reads x as its radius, capsule and
    // cylinder read x as radius and y as height, and a box takes all three as edge lengths.
    switch (look.kind) {
        case Kind::Sphere:
            look.shape = std::make_shared<engine::SphereShape3D>(size.x);
            look.mesh = std::make_shared<engine::SphereMesh>(size.x, 2.0f * size.x, 16, 8);
            break;
        case Kind::Capsule:
            look.shape = std::make_shared<engine::CapsuleShape3D>(size.x, size.y);
            look.mesh = std::make_shared<engine::CapsuleMesh>(size.x, size.y, 12, 3);
            break;
        case Kind::Cylinder:
            look.shape = std::make_shared<engine::CylinderShape3D>(size.x, size.y);
            look.mesh = std::make_shared<engine::CylinderMesh>(size.x, size.x, size.y, 16);
            break;
        case Kind::Box:
            look.shape = std::make_shared<engine::BoxShape3D>(size);
            look.mesh = std::make_shared<engine::BoxMesh>(size);
            break;
    }
    // For the round kinds x is a radius, so the width is twice that. A cylinder of [0.13, 0.1]
    // counts as 0.26 and casts a shadow; a box with the same numbers counts as 0.13 and casts
    // none.
    if (look.kind != Kind::Box) largest = std::max(largest, 2.0f * size.x);
    look.casts_shadow = largest >= SHADOW_MIN_SIZE;

    look.material = std::make_shared<engine::StandardMaterial3D>(
        ej::color(item, "color", engine::colors::WHITE));
    look.material->roughness = ROUGHNESS;
    look.mesh->set_material(look.material);
    look.bounce = static_cast<float>(ej::clamped(item, "bounce", 0.1, 0.0, 1.0));
    return look;
}

/// Kept for the whole run, across scene reloads, never emptied.
const ItemLook& look_for(std::string_view id, const Json* record = nullptr) {
    // The first record seen for an id fixes its look. A later record with other values still
    // changes a new prop's mass and name, but not its shape, size, colour or bounce.
    static std::map<std::string, ItemLook, std::less<>> cache;
    if (auto it = cache.find(id); it != cache.end()) return it->second;
    Json fetched;
    if (!record) {
        fetched = item_record(id);
        record = &fetched;
    }
    // A std::map keeps its elements in place when others are added, so the returned reference
    // stays good while the cache grows.
    return cache.emplace(std::string(id), make_look(*record)).first->second;
}

struct HatLook {
    std::shared_ptr<engine::CylinderMesh> mesh;
    std::shared_ptr<engine::StandardMaterial3D> material;
};
const HatLook& hat_look() {
    static HatLook hat = [] {
        HatLook h;
        h.mesh = std::make_shared<engine::CylinderMesh>(0.0f, 0.13f, 0.3f, 12);
        h.material = std::make_shared<engine::StandardMaterial3D>(Color::hex("#3d6fd6"));
        h.material->roughness = ROUGHNESS;
        return h;
    }();
    return hat;
}

// Both tints are made on the first call and shared by all highlighted props, so changing one
// changes it everywhere. Additive blending brightens the prop's own colour instead of covering it.
std::shared_ptr<engine::StandardMaterial3D> sniff_overlay(bool known) {
    auto make = [](Color c) {
        auto m = std::make_shared<engine::StandardMaterial3D>(c);
        m->unshaded = true;
        m->transparency = engine::StandardMaterial3D::Transparency::Alpha;
        m->blend_mode = engine::StandardMaterial3D::BlendMode::Add;
        return m;
    };
    static auto green = make({0.3f, 1.0f, 0.6f, 0.35f});
    static auto amber = make({1.0f, 0.85f, 0.2f, 0.6f});
    return known ? green : amber;
}

}  // namespace

Prop::Prop() : engine::RigidBody3D("Prop") {
    // An empty record, so that `item()` has something to refer to before `setup` runs.
    item_ = std::make_shared<const Json>(Json::object());
    body_entered.connect(this, [this](engine::Node*) { on_impact(); });
}

Prop::~Prop() = default;

Prop* Prop::spawn(engine::Node& parent, std::string_view id, glm::vec3 pos, float rot_y) {
    auto prop = std::make_unique<Prop>();
    prop->setup(id);
    // The parent owns the prop from here on; the caller gets a borrowed pointer.
    Prop* raw = parent.add_child(std::move(prop));
    raw->set_global_transform({engine::basis::from_euler({0.0f, rot_y, 0.0f}), pos});
    return raw;
}

void Prop::setup(std::string_view id) {
    item_id = std::string(id);
    auto record = std::make_shared<const Json>(item_record(id));
    item_ = record;
    set_name("Prop_" + item_id);
    const ItemLook& look = look_for(id, record.get());

    set_collision_layer(layers::PROPS);
    set_collision_mask(layers::WORLD | layers::PROPS | layers::PETS | layers::CHARACTERS);
    float mass = static_cast<float>(ej::clamped(*record, "mass", 0.5, MIN_MASS, MAX_MASS));
    set_mass(mass);
    // The default mass of 0.5 kg is not below the limit, so a record without a mass gets no
    // continuous detection.
    set_continuous_cd(mass < CCD_BELOW_MASS);
    set_contact_monitor(true);
    set_max_contacts_reported(MAX_CONTACTS);
    set_friction(look.friction);
    set_bounce(look.bounce);
    set_angular_damp(look.kind == Kind::Sphere ? SPHERE_ANGULAR_DAMP : ANGULAR_DAMP);
    if (look.kind == Kind::Box && mass > BOX_HEAVY_MASS) set_linear_damp(BOX_HEAVY_LINEAR_DAMP);
    add_to_group("carryable");
    add_to_group("sniffable");
    add_to_group("floats");

    // Keep the order of these children: `set_sniff_highlight` finds the mesh as child 1.
    make_child<engine::CollisionShape3D>(look.shape);
    auto* mesh = make_child<engine::MeshInstance3D>("Mesh");
    mesh->set_mesh(look.mesh);
    mesh->set_cast_shadow(look.casts_shadow);
    mesh->set_visibility_range_end(VIS_RANGE);
    if (item_id == GNOME) {
        const HatLook& hat = hat_look();
        auto* h = make_child<engine::MeshInstance3D>("Hat");
        h->set_mesh(hat.mesh);
        h->set_material_override(hat.material);
        h->set_visibility_range_end(VIS_RANGE);
        // The hat is 0.3 m tall and its centre sits 0.13 m above half of size.y, so its base sinks
        // 0.02 m below that height and leaves no gap.
        h->set_position({0.0f, look.size.y * 0.5f + 0.13f, 0.0f});
    }
}

std::string Prop::display_name() const { return tr(ej::text(item(), "name", item_id)); }

void Prop::set_sniff_highlight(bool on) {
    // Anything but a mesh at this place ends the call. A gnome's hat is a separate child and gets
    // no tint.
    auto* mesh = dynamic_cast<engine::MeshInstance3D*>(child(1));
    if (!mesh) return;
    if (!on) {
        mesh->set_material_overlay(nullptr);
        return;
    }
    Game* game = Game::get();
    mesh->set_material_overlay(sniff_overlay(game && game->smells.contains(item_id)));
}

// Hands out the same mesh the props of this id draw with, so a change to it shows on all of them.
std::shared_ptr<engine::Mesh> Prop::icon_mesh(std::string_view id) { return look_for(id).mesh; }

std::shared_ptr<engine::StandardMaterial3D> Prop::icon_material(std::string_view id) {
    return look_for(id).material;
}

void Prop::enter_tree() {
    engine::RigidBody3D::enter_tree();
    // The reference for the tilt test. `spawn` sets the transform after this has run, but it turns
    // the prop about the vertical axis only, which leaves the up axis as it was.
    rest_up_ = engine::math::safe_normalize(global_transform().basis[1]);
}

void Prop::physics_process(double) {
    // The speed it comes into this step with: a contact is reported after the step has
    // already bounced it.
    last_speed_ = glm::length(linear_velocity());
    // The speed is stored before this exit, so held and already knocked props still have a fresh
    // value for the thud. A holder may tilt the prop without knocking it over.
    if (knocked || held_by) return;
    glm::vec3 up = engine::math::safe_normalize(global_transform().basis[1]);
    // Both vectors have unit length, so the dot product is the cosine of the tilt: 45 degrees
    // gives 0.71 and stands, 60 degrees gives 0.5 and counts as knocked.
    if (glm::dot(up, rest_up_) < KNOCK_DOT) {
        knocked = true;
        if (Game* game = Game::get()) game->emit_event("knocked", Json{{"item", item_id}});
    }
}

bool Prop::on_impact() {
    // Takes the larger of the speeds before and after the contact: a prop that lands at 5 m/s and
    // leaves at 1 still counts as 5, and a resting prop struck by something counts by the speed it
    // gained.
    float speed = std::max(last_speed_, glm::length(linear_velocity()));
    if (speed <= THUD_SPEED) return false;
    double now = static_cast<double>(engine::os::ticks_msec()) / 1000.0;
    if (now - last_thud_ <= THUD_GAP) return false;
    last_thud_ = now;
    if (Game* game = Game::get()) {
        // Heavier props sound lower: 0.5 kg gives 1.525, and 6 kg or more gives 0.7.
        float pitch = 1.6f - std::clamp(mass(), 0.0f, 6.0f) * 0.15f;
        game->play_sfx("thud", global_position(), pitch, -8.0f);
    }
    return true;
}

}  // namespace grivvy
