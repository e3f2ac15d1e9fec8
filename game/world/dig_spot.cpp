/*
 * A buried treasure that can be dug up once, from the moment its mound is built to the payout.
 * `setup` or, failing that, entering the tree builds the mound and joins the groups through which
 * pets find it. From then on `dug_` decides everything: the sniff glow shows only while it is
 * false, and `dig_up` turns it true before it throws the loot, pays the bones and raises the
 * event.
 */
#include "game/world/dig_spot.h"

#include "engine/core/math.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/world/fx.h"
#include "game/world/prop.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;
using glm::vec3;

namespace {

// A mod's absurd treasure must not overflow the bones total.
constexpr int MAX_BONES = 100000;

// One mesh serves every spot, so a dug mound is flattened through its node's scale; changing the
// mesh itself would flatten them all.
std::shared_ptr<engine::SphereMesh> mound_mesh() {
    static auto mesh =
        std::make_shared<engine::SphereMesh>(DigSpot::MOUND_RADIUS, DigSpot::MOUND_HEIGHT, 16, 6);
    return mesh;
}

std::shared_ptr<engine::StandardMaterial3D> sniff_overlay() {
    static auto material = [] {
        auto m = std::make_shared<engine::StandardMaterial3D>(Color(1.0f, 0.75f, 0.2f, 0.8f));
        m->unshaded = true;
        m->transparency = engine::StandardMaterial3D::Transparency::Alpha;
        m->blend_mode = engine::StandardMaterial3D::BlendMode::Add;
        return m;
    }();
    return material;
}

}  // namespace

DigSpot::DigSpot() : engine::Node3D("DigSpot") {}

DigSpot::~DigSpot() = default;

// Builds at once, so the mound exists before the spot is in the tree. A second call changes the
// loot but keeps the mound.
void DigSpot::setup(std::string_view loot) {
    loot_id = std::string(loot);
    build();
}

void DigSpot::build() {
    // Both `setup` and `enter_tree` come through here; without this guard the spot would get a
    // second mound.
    if (built_) return;
    built_ = true;
    add_to_group("dig_spot");
    add_to_group("sniffable");
    // Each spot has its own material: a dug one turns brown alone.
    material_ = std::make_shared<engine::StandardMaterial3D>(Color::hex("#6f8f45"));
    auto* mound = make_child<engine::MeshInstance3D>("Mound");
    mound->set_mesh(mound_mesh());
    mound->set_material_override(material_);
    mound->set_position({0, MOUND_LIFT, 0});
}

void DigSpot::enter_tree() {
    // Covers a spot that was never set up: it gets its mound here and keeps the default loot.
    build();
    engine::Node3D::enter_tree();
}

engine::MeshInstance3D* DigSpot::mound() const {
    return dynamic_cast<engine::MeshInstance3D*>(find_child("Mound"));
}

void DigSpot::set_sniff_highlight(bool on) {
    engine::MeshInstance3D* pile = mound();
    if (!pile) return;
    // A dug spot gets no glow even when asked for one, which matters to a caller that found it
    // before it left its groups.
    pile->set_material_overlay(on && !dug_ ? sniff_overlay() : nullptr);
}

Prop* DigSpot::dig_up(engine::Node3D* pawn) {
    engine::Node* world = parent();
    const vec3 at = global_position();
    // 1. A spot already dug only says so.
    if (dug_) {
        if (world)
            Fx::float_text(*world, at + vec3(0, 0.5f, 0), tr("already dug!"), Color::hex("#d9c3a0"),
                           30);
        return nullptr;
    }
    // 2. Dug for good: out of its groups, the mound flattened and darkened.
    dug_ = true;
    remove_from_group("dig_spot");
    remove_from_group("sniffable");
    if (engine::MeshInstance3D* pile = mound()) {
        pile->set_material_overlay(nullptr);
        pile->set_scale({1.0f, DUG_FLATTEN, 1.0f});
    }
    if (material_) material_->albedo_color = Color::hex("#4a3320");

    // 3. The loot jumps out of the ground, away from the digger.
    Prop* loot = nullptr;
    Game* game = Game::get();
    if (world) {
        loot = Prop::spawn(*world, loot_id, at + vec3(0, LOOT_LIFT, 0));
        engine::os::Random& rng = engine::os::global_random();
        vec3 v(float(rng.randf_range(-1.0, 1.0)), LOOT_UP_SPEED, float(rng.randf_range(-1.0, 1.0)));
        // The push is only a bias: 0.5 m/s against a random drift of up to 1 m/s on each
        // horizontal axis.
        if (pawn) v += engine::math::safe_normalize(at - pawn->global_position()) * LOOT_AWAY_SPEED;
        loot->set_linear_velocity(v);
        loot->set_angular_velocity({4.0f, 2.0f, 0.0f});

        // 4. A burst of earth and gold, and the treasure named.
        Fx::burst(*world, at, {Color::hex("#6b4a2b"), Color::hex("#ffd75e")}, 20, 5.0f, 0.07f,
                  1.0f);
        Fx::float_text(*world, at + vec3(0, 0.8f, 0), trf("Treasure! %s", {loot->display_name()}),
                       Color::hex("#ffd700"));
    }
    if (game) game->play_sfx("fanfare", at, 1.5f, -8.0f);

    // 5-6. The treasure's bones, then the event.
    if (game) {
        const int bones = loot ? ej::count(loot->item(), "bones_value", 0, 0, MAX_BONES) : 0;
        // Paid before the event goes out, so its listeners run after the bones were added.
        if (bones > 0) game->add_bones(bones);
        game->emit_event("dug_treasure", Json{{"item", loot_id}});
    }
    return loot;
}

}  // namespace grivvy
