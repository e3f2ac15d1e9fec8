/*
 * Runs a chest that swallows loose and carried toys and throws them back out on request. The
 * counts per item id live in a section of the game's saved data, not in the node; the label, the
 * icons and the hint are rebuilt from it. Toys enter through the catch area's signal or through a
 * timed look at nearby pets, and both ways end in store(). A bite runs pop_for(), which lets
 * pick() choose the kind and marks the thrown toy as out. That mark makes accepts() refuse it
 * until it has moved clear, otherwise it could go straight back in.
 */
#include "game/toy_box/toy_box_chest.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <map>
#include <memory>
#include <optional>

#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/shape.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/components/mouth_carry.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/fx.h"
#include "game/world/ghost_blueprint.h"
#include "game/world/prop.h"

namespace grivvy {

namespace ej = engine::json;
namespace em = engine::math;
using engine::Color;
using glm::vec3;

namespace {

// The body, its collider and the catch area above the lid (m).
constexpr vec3 BODY{1.5f, 0.72f, 0.95f};
// Taller than the body by the lid's 0.14 m, so the closed lid is solid too: 0.72 + 0.14 = 0.86.
constexpr vec3 COLLIDER{1.5f, 0.86f, 0.95f};
constexpr vec3 CATCH{1.5f, 0.5f, 0.95f};
// The catch box is 0.5 m high, so it spans 1.11 ± 0.25 = 0.86 to 1.36 m and begins exactly at the
// top of the collider. Change the two heights together.
constexpr float CATCH_Y = 1.11f;
constexpr float ROUGHNESS = 0.6f;
constexpr float ICONS_Y = 1.3f, LABEL_Y = 1.95f;
constexpr float ICON_MIN_THICK = 0.09f;
constexpr vec3 ICON_TILT{0.35f, 0.0f, 0.5f};
constexpr float COUNT_Y = 0.28f;
constexpr float ICON_SPIN = 0.6f;  // rad/s
constexpr size_t LABEL_WRAP = 44;  // characters a label line holds (about 900 px)

// Storing, popping and the lid.
constexpr float OUT_MARGIN = 0.4f;  // past the radius, a popped toy counts as gone (m)
// A popped toy starts at 1.15 m, which is inside the catch area; its out mark is what keeps it
// from being stored again there.
constexpr float POP_START_Y = 1.15f, LAND_Y = 0.2f;
constexpr float LAND_AHEAD = 0.3f, LAND_SIDE = 0.85f;
constexpr float NEAR_AXIS = 0.1f;  // a pet this close to the chest's axis gets its front (m)
constexpr float POP_SPIN = 3.0f;
constexpr float LID_STORE = 0.5f, LID_POP = 0.7f, LID_EMPTY = 0.25f;  // rad
// Seconds the lid takes to open and then to fall shut.
constexpr double LID_OPEN = 0.12, LID_CLOSE = 0.35;
constexpr float SAY_SECONDS = 0.8f;

std::shared_ptr<engine::StandardMaterial3D> material(const char* hex) {
    auto m = std::make_shared<engine::StandardMaterial3D>(Color::hex(hex));
    m->roughness = ROUGHNESS;
    return m;
}

engine::MeshInstance3D* piece(engine::Node& parent, std::shared_ptr<engine::Mesh> mesh, vec3 at,
                              const char* hex, const char* name = "Piece") {
    auto* m = parent.make_child<engine::MeshInstance3D>(name);
    m->set_mesh(std::move(mesh));
    m->set_material_override(material(hex));
    m->set_position(at);
    return m;
}

engine::MeshInstance3D* box(engine::Node& parent, vec3 size, vec3 at, const char* hex,
                            const char* name = "Piece") {
    return piece(parent, std::make_shared<engine::BoxMesh>(size), at, hex, name);
}

// Falls back to the raw id without a registry or without a name in the item; whichever is used
// goes through the translation.
std::string item_name(const std::string& id) {
    const Registry* reg = Registry::get();
    return tr(reg ? ej::text(reg->get_item(id), "name", id) : id);
}

/// A place: a coordinate that is no finite number takes the fallback's (m).
constexpr float PLACE_LIMIT = 1000.0f;
// Finite coordinates are also clamped to ±PLACE_LIMIT, one by one: (NaN, 5000) with the fallback
// (2, 0) becomes (2, 1000). The fallback itself is not clamped.
template <class V>
V placed(V v, V fallback) {
    for (int i = 0; i < V::length(); ++i)
        v[i] = std::isfinite(v[i]) ? std::clamp(v[i], -PLACE_LIMIT, PLACE_LIMIT) : fallback[i];
    return v;
}

/// The distance in the ground plane (m).
float flat_distance(vec3 a, vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

/// Item names joined by three blanks, broken into lines that fit the label.
std::string wrap_entries(const std::vector<std::string>& entries) {
    std::string out, line;
    for (const std::string& e : entries) {
        // The 3 is the width of the blanks. A line of 20 takes an entry of 21 (20 + 3 + 21 = 44),
        // while one of 22 starts the next line. An entry longer than the limit gets a line of its
        // own and is not cut.
        if (!line.empty() && line.size() + 3 + e.size() > LABEL_WRAP) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : "   ") + e;
    }
    // The last line has no newline after it; no entries give an empty string.
    return out + line;
}

}  // namespace

// ---- configuration ----

ToyBoxConfig ToyBoxConfig::from(const Json& file) {
    ToyBoxConfig c;
    // Anything but a JSON object leaves the struct's defaults, including its default for
    // `enabled`.
    if (!file.is_object()) return c;
    c.enabled = ej::flag(file, "enabled", true);
    c.pos = placed(ej::vec3(file, "pos", c.pos), c.pos);
    // The fallback takes its x from `pos`, so `pos` must be read and cleaned up before this line.
    c.face = placed(ej::vec2(file, "face", {c.pos.x, 0.0f}), glm::vec2(c.pos.x, 0.0f));
    c.radius = float(ej::clamped(file, "radius", c.radius, 0.1, 50.0));
    c.quick_fill_range =
        float(ej::clamped(file, "quick_fill_range", c.quick_fill_range, 0.0, 500.0));
    c.refuse = ej::texts(file, "refuse");
    return c;
}

// ---- building ----

ToyBoxChest::ToyBoxChest() : engine::StaticBody3D("ToyBoxChest") {}

ToyBoxChest::~ToyBoxChest() = default;

// Call it once: build() adds children without removing earlier ones. It does not place the chest,
// and it does not call refresh(), so the label has no text and the icon row is empty until
// something does.
void ToyBoxChest::setup(const ToyBoxConfig& config) {
    radius = config.radius;
    quick_fill_range_ = config.quick_fill_range;
    refuse = {config.refuse.begin(), config.refuse.end()};
    build();
}

void ToyBoxChest::build() {
    set_name("ToyBoxChest");
    add_to_group("toy_box");
    // Both static world and an interactive fixture the bite finds; it detects nothing itself.
    set_collision_layer(layers::WORLD | layers::PROPS);
    set_collision_mask(0);
    auto* shape = make_child<engine::CollisionShape3D>(
        std::make_shared<engine::BoxShape3D>(COLLIDER), "Shape");
    // Raised by half its height so that its bottom is level with the chest's origin, as the body's
    // is.
    shape->set_position({0.0f, COLLIDER.y * 0.5f, 0.0f});

    // The body, two trims and three discs on the front (the local -z side).
    box(*this, BODY, {0.0f, BODY.y * 0.5f, 0.0f}, "#3d8bd6", "Body");
    box(*this, {1.54f, 0.09f, 0.99f}, {0.0f, 0.05f, 0.0f}, "#ffd23f");
    box(*this, {1.54f, 0.07f, 0.99f}, {0.0f, 0.66f, 0.0f}, "#ffd23f");
    // The three discs share one mesh; each gets its own material from piece(). A cylinder stands
    // along y, so a quarter turn about x lays it flat against the front.
    auto disc = std::make_shared<engine::CylinderMesh>(0.09f, 0.09f, 0.03f, 20);
    const float xs[] = {-0.44f, 0.0f, 0.44f};
    const char* colors[] = {"#ff5a5a", "#ffd23f", "#7ad67a"};
    for (int i = 0; i < 3; ++i)
        piece(*this, disc, {xs[i], BODY.y * 0.5f, -BODY.z * 0.5f - 0.015f}, colors[i])
            ->set_rotation({em::PI * 0.5f, 0.0f, 0.0f});

    // The lid on its hinge along the top of the back edge, with its latch at the front.
    auto* hinge = make_child<engine::Node3D>("LidHinge");
    // The origin is the turning point, so the lid parts are offset towards -z from it. A positive
    // angle about x then lifts the front: at 0.7 rad the latch, 0.98 m from the hinge, rises about
    // 0.6 m.
    hinge->set_position({0.0f, BODY.y, BODY.z * 0.5f});
    box(*hinge, {1.56f, 0.14f, 1.01f}, {0.0f, 0.07f, -BODY.z * 0.5f - 0.03f}, "#e2483d", "Lid");
    box(*hinge, {0.3f, 0.06f, 0.08f}, {0.0f, 0.07f, -0.98f}, "#ffd23f", "Latch");
    lid_hinge = hinge;

    auto* row = make_child<engine::Node3D>("Icons");
    row->set_position({0.0f, ICONS_Y, 0.0f});
    icons = row;

    auto* text = make_child<engine::Label3D>("Label");
    text->set_position({0.0f, LABEL_Y, 0.0f});
    text->set_font_size(34);
    text->set_outline_size(9);
    text->set_pixel_size(0.005f);
    text->set_modulate(Color::hex("#fff3c4"));
    text->set_billboard(true);
    // Hidden until process() finds a pet near enough.
    text->hide();
    label = text;

    // The catch area just above the lid: toys that land there go in.
    auto* area = make_child<engine::Area3D>("Catch");
    // On no layer, so nothing can detect the area, while its mask lets it see props alone.
    area->set_collision_layer(0);
    area->set_collision_mask(layers::PROPS);
    auto* catch_shape = area->make_child<engine::CollisionShape3D>(
        std::make_shared<engine::BoxShape3D>(CATCH), "Shape");
    catch_shape->set_position({0.0f, CATCH_Y, 0.0f});
    area->body_entered.connect(this, [this](engine::Node* body) { on_lid_touched(body); });
    catch_ = area;
}

// ---- what it holds ----

Json& ToyBoxChest::contents() {
    // Stands in when there is no game, so callers always get a valid reference. It is emptied on
    // each such call, so nothing written to it lasts.
    static Json none;
    Game* game = Game::get();
    if (!game) {
        none = Json::object();
        return none;
    }
    // The reference points into the game's own data, so writing to it changes what the next save
    // holds. A missing section, or one that is not an object, is replaced by an empty object.
    Json& section = game->extra()[std::string(SAVE_KEY)];
    if (!section.is_object()) section = Json::object();
    return section;
}

int ToyBoxChest::count(const std::string& item_id) const {
    Game* game = Game::get();
    // Looks the section up instead of using contents(), so that reading never creates it. A
    // missing section counts as 0, and the stored number is held between 0 and COUNT_MAX.
    const Json* section = game ? ej::find(game->extra(), SAVE_KEY) : nullptr;
    if (!section) return 0;
    return ej::count(*section, item_id, 0, 0, int(COUNT_MAX));
}

std::vector<std::string> ToyBoxChest::available() const {
    std::vector<std::string> out;
    Game* game = Game::get();
    const Registry* reg = Registry::get();
    const Json* section = game ? ej::find(game->extra(), SAVE_KEY) : nullptr;
    if (!section || !section->is_object() || !reg) return out;
    // Ids the registry does not know stay in the save but are left out here, so they are neither
    // shown, totalled nor popped.
    for (auto it = section->begin(); it != section->end(); ++it)
        if (count(it.key()) > 0 && reg->items.contains(it.key())) out.push_back(it.key());
    return out;
}

int ToyBoxChest::total() const {
    // Summed in a wider type, because several kinds near the cap could overflow an int before the
    // clamp below.
    long long n = 0;
    for (const std::string& id : available()) n += count(id);
    return int(std::min(n, COUNT_MAX));
}

bool ToyBoxChest::accepts(const engine::Node* body) const {
    // A null body or one that is not a Prop fails the cast and is refused. Whether a pet holds the
    // prop is not asked here; on_lid_touched() checks that itself, and take_carried() needs held
    // toys to pass.
    const auto* prop = dynamic_cast<const Prop*>(body);
    // A stored prop lives on until its queued deletion, so this test stops the same toy from being
    // counted twice.
    if (!prop || prop->is_queued_for_deletion() || prop->has_meta(std::string(OUT_META)))
        return false;
    if (refuse.contains(prop->item_id)) return false;
    return !ej::flag(prop->item(), "no_store", false) &&
           !ej::flag(prop->item(), "placeholder", false);
}

// ---- storing ----

bool ToyBoxChest::store(Prop& prop) {
    // 1. Only what it takes.
    if (!accepts(&prop)) return false;
    // 2. Counted, the body gone, saved.
    const std::string id = prop.item_id;
    // The 1LL makes the sum a long long, so adding one at the cap cannot overflow; the count then
    // stays at COUNT_MAX.
    const int n = int(std::min<long long>(count(id) + 1LL, COUNT_MAX));
    contents()[id] = n;
    const vec3 at = prop.global_position();
    // Taken out of the group at once, since the deletion is only queued and the body could still
    // be found there.
    prop.remove_from_group("carryable");
    prop.queue_free();
    if (Game* game = Game::get()) game->save_game();
    // 3. Confetti, a ring, the name rising, two sounds, the lid bouncing.
    const vec3 top = global_position();
    // The effects are children of the chest's parent, so they do not hang on the chest; without a
    // parent they are skipped.
    if (engine::Node* world = parent()) {
        Fx::burst(*world, at, {Color::hex("#ffd23f"), Color::hex("#4fb3e8"), engine::colors::WHITE},
                  12, 3.0f, 0.06f, 0.6f);
        Fx::ring(*world, top + vec3(0.0f, 0.1f, 0.0f), radius, Color(1.0f, 0.85f, 0.3f, 0.7f));
        Fx::float_text(*world, top + vec3(0.0f, 1.5f, 0.0f), trf("+1 %s", {item_name(id)}),
                       Color::hex("#ffe58a"), 32);
    }
    play_sound("pop", 1.2f, 0.0f);
    // The chime climbs with the number stored: the 3rd toy of a kind sounds at 1.15, and from the
    // 10th on it stays at 1.5.
    play_sound("chime", 1.0f + std::min(float(n) * 0.05f, 0.5f), -4.0f);
    bounce_lid(LID_STORE);
    // 4. Told and shown.
    if (Game* game = Game::get()) game->emit_event("toy_box_stored:" + id, Json{{"item", id}});
    refresh();
    return true;
}

void ToyBoxChest::on_lid_touched(engine::Node* body) {
    auto* prop = dynamic_cast<Prop*>(body);
    if (!prop || prop->held_by || !accepts(prop) || !tree()) return;
    // Stored at the end of the frame, when it is still a loose prop.
    engine::Ref<ToyBoxChest> self(this);
    // Both references can turn null before the deferred call runs, and a pet may have grabbed the
    // toy meanwhile, so all three are checked again. store() repeats accepts(), so two touches in
    // one frame still count once.
    engine::Ref<Prop> toy(prop);
    tree()->call_deferred([self, toy] {
        ToyBoxChest* chest = self.get();
        Prop* p = toy.get();
        if (chest && p && !p->held_by) chest->store(*p);
    });
}

void ToyBoxChest::physics_process(double dt) {
    tick_ += dt;
    if (tick_ < TICK) return;
    // Subtracting keeps the remainder, so the average rate holds when steps do not divide TICK
    // evenly. At most one pass runs per step.
    tick_ -= TICK;
    forget_far_out();
    take_carried();
}

void ToyBoxChest::forget_far_out() {
    // 1. A popped toy that has gone far enough may be stored again.
    const vec3 at = global_position();
    // Freed toys are dropped first; the loop below relies on it and uses each pointer without a
    // null check.
    _out.erase(
        std::remove_if(_out.begin(), _out.end(), [](const engine::Ref<Prop>& p) { return !p; }),
        _out.end());
    // Only the mark goes; the toy stays in _out, where pick() still counts it against the needs of
    // build sites. The margin keeps a toy on the edge from being taken back: with a radius of 2 m
    // it must be more than 2.4 m away.
    for (const engine::Ref<Prop>& ref : _out) {
        Prop* toy = ref.get();
        if (toy->has_meta(std::string(OUT_META)) &&
            flat_distance(toy->global_position(), at) > radius + OUT_MARGIN)
            toy->remove_meta(std::string(OUT_META));
    }
}

void ToyBoxChest::take_carried() {
    // 2. A pet near the chest drops what it carries in, unless a build site here wants it.
    if (!tree()) return;
    const vec3 at = global_position();
    for (engine::Node* n : tree()->nodes_in_group("player_pet")) {
        auto* pet = dynamic_cast<PetPawn*>(n);
        Bite* bite = pet ? pet->get_component_as<Bite>("bite") : nullptr;
        // Measured in the ground plane, so a pet standing on the chest counts as near.
        if (!bite || flat_distance(pet->global_position(), at) > radius) continue;
        auto* carried = dynamic_cast<Prop*>(bite->held.get());
        if (!carried || !accepts(carried)) continue;
        bool wanted = false;
        // Delivering to a site goes first: if the pet is within the deposit radius of one that
        // wants this item, the toy stays in its mouth.
        for (engine::Node* s : tree()->nodes_in_group("blueprint")) {
            auto* site = dynamic_cast<DepositSite*>(s);
            auto* place = dynamic_cast<engine::Node3D*>(s);
            if (site && place && site->wants(carried->item_id) &&
                glm::length(place->global_position() - pet->global_position()) <
                    site->deposit_radius())
                wanted = true;
        }
        if (wanted) continue;
        // The toy leaves the mouth before it is stored, so the bite is not left holding a prop
        // that is about to be deleted. The pet speaks only if the storing worked.
        auto* dropped = dynamic_cast<Prop*>(bite->drop());
        if (dropped && store(*dropped)) pet->say(tr("in the box!"), SAY_SECONDS);
    }
}

// ---- popping ----

std::string ToyBoxChest::pick(bool peek) {
    // 1. What is stored.
    const std::vector<std::string> ids = available();
    // An empty id means there is nothing to take out; pop_for() and offer_hint() both test for it.
    if (ids.empty()) return {};
    const vec3 at = global_position();
    // 2. Toys already out near the chest, per item id.
    std::map<std::string, int> out;
    for (const engine::Ref<Prop>& ref : _out)
        if (Prop* toy = ref.get(); toy && !toy->is_queued_for_deletion() &&
                                   glm::length(toy->global_position() - at) <= quick_fill_range_)
            ++out[toy->item_id];
    // 3. The open build sites within reach, nearest first.
    std::vector<std::pair<float, GhostBlueprint*>> sites;
    if (tree())
        for (engine::Node* n : tree()->nodes_in_group("blueprint"))
            if (auto* site = dynamic_cast<GhostBlueprint*>(n); site && site->unlocked()) {
                const float d = glm::length(site->global_position() - at);
                if (d <= quick_fill_range_) sites.emplace_back(d, site);
            }
    // Nearest first matters twice: that site's need is served first, and it also gets first claim
    // on the toys already lying around.
    std::stable_sort(sites.begin(), sites.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // 4. The first need that the toys already out do not cover and that is stored.
    for (const auto& [d, site] : sites)
        for (const auto& [item, need] : site->remaining) {
            // Toys out are used up as they cover needs. If a site needs 3 of a kind and 2 are out,
            // both are spent and left = 1, so that kind is returned if stored; a farther site
            // would then find 0 covering it.
            int left = need;
            int& covering = out[item];
            const int used = std::min(covering, left);
            covering -= used;
            left -= used;
            if (left > 0 && std::find(ids.begin(), ids.end(), item) != ids.end()) return item;
        }
    // 5. Otherwise the stored kinds take turns.
    const int n = int(ids.size());
    // Wraps the turn into 0..n-1 even if kinds have run out since or the value is negative: with 3
    // kinds, 5 gives 2 and -1 gives 2.
    const int i = ((_cycle % n) + n) % n;
    // A peek leaves the turn alone, so the hint names what the next pop would give as long as
    // nothing changes in between. Picks for a build site do not use up a turn either.
    if (!peek) _cycle = i + 1;
    return ids[size_t(i)];
}

Prop* ToyBoxChest::pop_for(engine::Node3D& pet) {
    auto* pawn = dynamic_cast<PetPawn*>(&pet);
    // 1. What comes out; an empty chest only says so.
    const std::string id = pick(false);
    if (id.empty()) {
        if (pawn) pawn->say(tr("empty!"), SAY_SECONDS);
        bounce_lid(LID_EMPTY);
        return nullptr;
    }
    // 2. One fewer, the key gone at 0, saved.
    Json& box = contents();
    // pick() returns only ids with a count above 0, so this is never negative. Erasing the key at
    // 0 keeps empty kinds out of the save.
    const int left = count(id) - 1;
    if (left > 0)
        box[id] = left;
    else
        box.erase(id);
    if (Game* game = Game::get()) game->save_game();
    // 3. Thrown from above the chest to land beside the pet, on alternate sides.
    const vec3 at = global_position();
    const vec3 start = at + vec3(0.0f, POP_START_Y, 0.0f);
    vec3 d(pet.global_position().x - at.x, 0.0f, pet.global_position().z - at.z);
    // Directly above the axis the direction would have no length and could not be normalized, so
    // the chest's front is used.
    d = glm::length(d) < NEAR_AXIS ? front() : glm::normalize(d);
    const vec3 side = glm::cross(d, vec3(0.0f, 1.0f, 0.0f));
    // With the chest at the origin and the pet at (0, 0, -2), d is (0, 0, -1) and side is (1, 0,
    // 0), so the toy lands at (±0.85, 0.2, -2.3): a little beyond the pet and to one side of it.
    const vec3 land = vec3(pet.global_position().x, at.y + LAND_Y, pet.global_position().z) +
                      d * LAND_AHEAD + side * (LAND_SIDE * _side);
    _side = -_side;
    // 4. In flight for POP_TIME seconds, spinning, marked as just out.
    engine::Node* world = parent();
    if (!world) return nullptr;
    engine::os::Random& random = engine::os::global_random();
    Prop* toy = Prop::spawn(*world, id, start, float(random.randf_range(0.0, em::TAU)));
    if (!toy) return nullptr;
    engine::PhysicsWorld* physics = engine::PhysicsWorld::of(this);
    const float g =
        physics ? glm::length(physics->gravity()) : engine::PhysicsWorld::DEFAULT_GRAVITY;
    // The even speed that covers the path in POP_TIME, plus the upward speed that gravity takes
    // back in that time. For 1 s and g = 10 the vertical part is -0.95 + 5 = 4.05, and 1.15 + 4.05
    // - 5 = 0.2, the landing height. This assumes that gravity points straight down.
    toy->set_linear_velocity((land - start) / POP_TIME + vec3(0.0f, 0.5f * g * POP_TIME, 0.0f));
    toy->set_angular_velocity({float(random.randf_range(-POP_SPIN, POP_SPIN)),
                               float(random.randf_range(-POP_SPIN, POP_SPIN)),
                               float(random.randf_range(-POP_SPIN, POP_SPIN))});
    // Set before the toy can be offered to store(); forget_far_out() lifts it, and finds the toy
    // through _out.
    toy->set_meta(std::string(OUT_META), true);
    _out.emplace_back(toy);
    // 5. Confetti, a boing and the lid flying open.
    Fx::burst(*world, start, {Color::hex("#ffd23f"), Color::hex("#ff5a5a"), Color::hex("#7ad67a")},
              14, 3.5f, 0.06f, 0.7f);
    play_sound("boing", 1.4f, -6.0f);
    bounce_lid(LID_POP);
    // 6. Told and shown.
    if (Game* game = Game::get()) game->emit_event("toy_box_popped:" + id, Json{{"item", id}});
    refresh();
    return toy;
}

glm::vec3 ToyBoxChest::front() const {
    // The local -z axis laid flat on the ground. If the chest is tipped so far that nothing is
    // left of it, the world's -z is used, so the result always has length 1.
    vec3 f = -global_transform().basis[2];
    f.y = 0.0f;
    return glm::length(f) > 1e-4f ? glm::normalize(f) : vec3(0.0f, 0.0f, -1.0f);
}

void ToyBoxChest::bounce_lid(float angle) {
    engine::Node3D* hinge = lid_hinge.get();
    if (!hinge || !tree()) return;
    // The tween's functions hold this reference instead of the bare pointer, so a hinge freed
    // during the movement is simply skipped.
    engine::Ref<engine::Node3D> h(hinge);
    auto get = [h] { return h ? h->rotation() : vec3(0.0f); };
    auto set = [h](vec3 r) {
        if (h) h->set_rotation(r);
    };
    auto tween = create_tween();
    tween->tween_property<vec3>(get, set, {angle, 0.0f, 0.0f}, LID_OPEN)
        .set_trans(engine::Trans::Quad)
        .set_ease(engine::Ease::Out);
    tween->tween_property<vec3>(get, set, vec3(0.0f), LID_CLOSE)
        .set_trans(engine::Trans::Bounce)
        .set_ease(engine::Ease::Out);
}

// ---- the bite ----

engine::RigidBody3D* ToyBoxChest::offer_item(PetPawn& pet) {
    // The toy is thrown, not put in the mouth, so the bite gets null even when a pop succeeds.
    pop_for(pet);
    return nullptr;
}

std::string ToyBoxChest::offer_hint() {
    // Peeks, because asking for the hint must not move the turn on.
    const std::string next = pick(true);
    if (next.empty()) return tr("Toy Box: bring toys here!");
    return trf("[LMB / X] take out: %s", {item_name(next)});
}

// ---- what it shows ----

void ToyBoxChest::refresh() {
    // Must run after the counts have changed, as store() and pop_for() do, since the label, icons
    // and site lines are all read from them.
    const std::vector<std::string> ids = available();
    // 1. The label: its name, then each stored kind with its count.
    if (engine::Label3D* text = label.get()) {
        std::vector<std::string> entries;
        for (const std::string& id : ids)
            entries.push_back(trf("%s ×%d", {item_name(id), count(id)}));
        const std::string what = entries.empty() ? tr("bring toys here!") : wrap_entries(entries);
        text->set_text(tr("Toy Box") + "\n" + what);
    }
    // 2. The icon row.
    rebuild_icons(ids);
    // 3. The build sites' lines of what the chest holds.
    if (tree())
        for (engine::Node* n : tree()->nodes_in_group("blueprint"))
            if (auto* site = dynamic_cast<GhostBlueprint*>(n)) site->refresh_label();
}

void ToyBoxChest::rebuild_icons(const std::vector<std::string>& ids) {
    engine::Node3D* row = icons.get();
    if (!row) return;
    while (row->child_count() > 0) row->remove_child(row->child(0));
    // Kinds beyond ICON_MAX get no icon; the label still lists them.
    const int shown = std::min(int(ids.size()), ICON_MAX);
    for (int i = 0; i < shown; ++i) {
        const std::string& id = ids[size_t(i)];
        std::shared_ptr<engine::Mesh> mesh = Prop::icon_mesh(id);
        // The place in the row stays empty, since positions go by index.
        if (!mesh) continue;
        auto* icon = row->make_child<engine::MeshInstance3D>("Icon");
        icon->set_mesh(mesh);
        icon->set_material_override(Prop::icon_material(id));
        icon->set_cast_shadow(false);
        // As large as the others, never paper-thin, never stretched more than three times.
        const vec3 extent = mesh->aabb().size;
        // Scales the longest side to ICON_SIZE; the 0.01 keeps a mesh without size from dividing
        // by zero.
        const float s = ICON_SIZE / std::max({extent.x, extent.y, extent.z, 0.01f});
        vec3 scale;
        // Each axis is thickened on its own. With s = 1, a side of 0.05 m is scaled by 1.8 to
        // reach 0.09 m; one of 0.01 m would need 9 but stops at 3, giving 0.03 m.
        for (int a = 0; a < 3; ++a)
            scale[a] = std::min(std::max(s, ICON_MIN_THICK / std::max(extent[a], 1e-4f)), 3.0f * s);
        icon->set_scale(scale);
        icon->set_rotation(ICON_TILT);
        // Centres the row on the chest: three icons sit at -1, 0 and 1 gaps, two at -0.5 and 0.5.
        icon->set_position({(float(i) - float(shown - 1) * 0.5f) * ICON_GAP, 0.0f, 0.0f});
        auto* n = row->make_child<engine::Label3D>("Count");
        n->set_text(engine::format("%d", {count(id)}));
        // The number is a child of the row, not of the icon, so the icon's tilt and uneven scale
        // do not distort it.
        n->set_position({icon->position().x, COUNT_Y, 0.0f});
        n->set_font_size(30);
        n->set_outline_size(8);
        n->set_pixel_size(0.004f);
        n->set_billboard(true);
    }
}

void ToyBoxChest::process(double dt) {
    // The icons turn; the label shows while a pet is near.
    if (engine::Node3D* row = icons.get()) {
        vec3 r = row->rotation();
        // Kept within one turn, so the angle does not grow and lose precision in a long session. A
        // full turn takes about 10.5 s.
        r.y = std::fmod(r.y + ICON_SPIN * float(dt), em::TAU);
        row->set_rotation(r);
    }
    label_tick_ += dt;
    if (label_tick_ < LABEL_TICK || !tree()) return;
    // Set to zero, not reduced: after a long frame one look is enough, and no missed ones are made
    // up.
    label_tick_ = 0.0;
    bool near = false;
    const vec3 at = global_position();
    for (engine::Node* n : tree()->nodes_in_group("player_pet"))
        if (auto* pet = dynamic_cast<engine::Node3D*>(n))
            near = near || flat_distance(pet->global_position(), at) <= LABEL_NEAR;
    if (engine::Label3D* text = label.get()) text->set_visible(near);
}

void ToyBoxChest::play_sound(const std::string& sound, float pitch, float volume_db) {
    // Played 1 m above the chest's origin; without a game it is silent.
    if (Game* game = Game::get())
        game->play_sfx(sound, global_position() + vec3(0.0f, 1.0f, 0.0f), pitch, volume_db);
}

}  // namespace grivvy
