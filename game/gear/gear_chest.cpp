/*
 * Builds a chest out of boxes, turns its lid open and gives out its gear when a pet bites it.
 * setup has to run first, since it creates the hinge and label that open works on; it also opens
 * the chest at once when GearDB lists the gear as owned. A bite arrives in offer_item, which opens
 * the lid, records the unlock, then runs the effects and dresses the pet. The opened flag ties
 * these steps together: once it is set, further bites get only a short line.
 */
#include "game/gear/gear_chest.h"

#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/math.h"
#include "engine/core/tween.h"
#include "engine/io/json.h"
#include "engine/physics/shape.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/node3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/components/extra/gear.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/gear/gear_db.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/fx.h"

namespace grivvy {

using engine::Color;
using glm::vec3;

namespace {

constexpr vec3 COLLIDER_SIZE{0.9f, 0.6f, 0.6f};
constexpr float COLLIDER_Y = 0.3f;
constexpr float LABEL_Y = 1.0f;
constexpr float FX_Y = 0.7f;     // the celebration's height over the chest (m)
constexpr float TEXT_UP = 0.4f;  // the floating text's height over the burst (m)

// `at` is the centre of the box in the parent's space, so a box standing on the ground sits at
// half its height.
void box(engine::Node3D& parent, vec3 size, vec3 at, const char* color) {
    auto mesh = std::make_shared<engine::BoxMesh>(size);
    mesh->set_material(std::make_shared<engine::StandardMaterial3D>(Color::hex(color)));
    auto* piece = parent.make_child<engine::MeshInstance3D>("Piece");
    piece->set_mesh(mesh);
    piece->set_position(at);
}

}  // namespace

GearChest::GearChest() : engine::StaticBody3D("GearChest") {}

GearChest::~GearChest() = default;

void GearChest::setup(const std::string& id) {
    gear_id = id;
    set_name("GearChest_" + id);

    // A fixture the bite finds, that detects nothing itself.
    set_collision_layer(layers::PROPS);
    set_collision_mask(0);
    auto* shape = make_child<engine::CollisionShape3D>(
        std::make_shared<engine::BoxShape3D>(COLLIDER_SIZE), "Shape");
    shape->set_position({0.0f, COLLIDER_Y, 0.0f});

    // Body, brass band, and the lid on its hinge at the top of the back edge.
    box(*this, {0.9f, 0.5f, 0.6f}, {0.0f, 0.25f, 0.0f}, "#9c6b3c");
    // 0.04 m wider and deeper than the body, so the band stands out 0.02 m on each side instead of
    // sharing a plane with the body's faces.
    box(*this, {0.94f, 0.08f, 0.64f}, {0.0f, 0.42f, 0.0f}, "#d9b24a");
    auto* hinge = make_child<engine::Node3D>("LidHinge");
    hinge->set_position({0.0f, 0.5f, 0.3f});
    // The centre lies half the lid's depth in front of the hinge (0.62 / 2 = 0.31) and half its
    // height above it, which puts the lower back edge on the axis. A turn of 110 degrees then
    // swings the front edge up and past upright, to about 0.58 m above the hinge.
    box(*hinge, {0.92f, 0.12f, 0.62f}, {0.0f, 0.06f, -0.31f}, "#7a5232");
    lid_hinge = hinge;

    auto* text = make_child<engine::Label3D>("Label");
    text->set_position({0.0f, LABEL_Y, 0.0f});
    text->set_font_size(28);
    text->set_outline_size(8);
    text->set_pixel_size(0.005f);
    text->set_billboard(true);
    label = text;

    // Gear found before stands open and empty.
    if (GearDB::is_owned(id))
        open(false);
    else
        text->set_text(tr("? Gear Chest ?"));
}

void GearChest::open(bool celebrate) {
    opened = true;
    if (engine::Label3D* text = label.get()) text->set_text(tr("(empty)"));
    engine::Node3D* hinge = lid_hinge.get();
    if (!hinge) return;
    const vec3 to(engine::math::deg_to_rad(LID_OPEN_DEG), 0.0f, 0.0f);
    // setup takes this path, as it runs before the chest enters the tree.
    if (!celebrate || !tree()) {
        hinge->set_rotation(to);
        return;
    }
    // The tween goes on after this call returns, so both lambdas hold a reference and test it on
    // each use instead of keeping the raw pointer.
    engine::Ref<engine::Node3D> h(hinge);
    create_tween()
        ->tween_property<vec3>([h] { return h ? h->rotation() : vec3(0.0f); },
                               [h](vec3 r) {
                                   if (h) h->set_rotation(r);
                               },
                               to, LID_OPEN_TIME)
        .set_trans(engine::Trans::Back)
        .set_ease(engine::Ease::Out);
}

engine::RigidBody3D* GearChest::offer_item(PetPawn& pet) {
    // 1. Opened before: empty.
    if (opened) {
        pet.say(tr("empty!"), 0.6f);
        return nullptr;
    }
    // 2. Open it and unlock its gear (saved when it was new).
    const GearRecord rec = GearRecord::from(GearDB::def_of(gear_id));
    // Sets `opened` before the reward is given, so a later bite takes the early return above.
    open(true);
    GearDB::unlock(gear_id);

    // 3. Confetti and the gear's name over the chest.
    const vec3 at = global_position() + vec3(0.0f, FX_Y, 0.0f);
    if (engine::Node* world = parent()) {
        Fx::burst(*world, at,
                  {Color::hex("#ff5a5a"), Color::hex("#ffd23a"), Color::hex("#4fb3e8"),
                   Color::hex("#7ad67a")},
                  30, 5.0f, 0.06f, 1.4f);
        // Without a record def_of gives {}, which leaves both id and name empty; the chest's own
        // id is shown then.
        const std::string name = tr(rec.name.empty() ? gear_id : rec.name);
        Fx::float_text(*world, at + vec3(0.0f, TEXT_UP, 0.0f), trf("%s!", {name}), rec.color);
    }

    // 4. A fanfare and the event.
    play_sound("fanfare");
    if (Game* game = Game::get()) game->emit_event("gear_found:" + gear_id);

    // 5. The pet wears it at once.
    if (auto* gear = pet.get_component_as<Gear>("gear")) gear->equip(gear_id, true);
    // The reward goes through GearDB and the Gear component, so the bite gets no body to hold.
    return nullptr;
}

std::string GearChest::offer_hint() { return opened ? std::string() : tr("[LMB / X] open chest"); }

void GearChest::play_sound(const std::string& sound) {
    if (Game* game = Game::get()) game->play_sfx(sound, global_position());
}

}  // namespace grivvy
