#include "game/world/ghost_blueprint.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/core/color.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "engine/physics/bodies.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/built_structure.h"
#include "game/world/fx.h"
#include "game/world/prop.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;
using glm::vec3;

namespace {

// The look while unbuilt.
constexpr Color GHOST_LOCKED{0.7f, 0.7f, 0.8f, 0.12f};
constexpr Color GHOST_OPEN{0.4f, 0.85f, 1.0f, 0.22f};
constexpr Color FILL_COLOR{0.4f, 0.9f, 1.0f, 0.35f};
constexpr Color TINT_LOCKED{0.85f, 0.85f, 0.9f};
constexpr Color TINT_OPEN{0.75f, 0.95f, 1.0f};
constexpr float FILL_SHRINK = 0.96f, FILL_MIN = 0.01f;
constexpr int LABEL_FONT = 40, LABEL_OUTLINE = 10;
constexpr float LABEL_PIXEL = 0.006f, LABEL_ABOVE = 0.6f;

// A delivery.
constexpr float POP_STEP = 0.08f;
constexpr float DELIVERY_RING_UP = 0.2f, DELIVERY_RING_RADIUS = 2.0f;
constexpr Color DELIVERY_RING{0.4f, 0.9f, 1.0f, 0.8f};

// Completion.
constexpr vec3 POP_SCALE{1.3f, 0.2f, 1.3f};
constexpr double SPRING_BACK = 0.6;
constexpr int MAX_REWARD = 1000000;

// Demolition.
constexpr float REFUND_SPREAD = 0.8f, REFUND_RISE = 0.6f, REFUND_STEP = 0.25f;
constexpr float REFUND_THROW = 2.0f, REFUND_UP = 3.0f;
constexpr float DEMOLISH_PITCH = 0.6f;

const std::vector<Color>& sparkle() {
    static const std::vector<Color> c{Color::hex("#9ff3ff"), engine::colors::WHITE};
    return c;
}

const std::vector<Color>& confetti() {
    static const std::vector<Color> c{Color::hex("#ff0000"), Color::hex("#ffd700"),
                                      Color::hex("#00bfff"), Color::hex("#32cd32"),
                                      Color::hex("#ff69b4")};
    return c;
}

std::shared_ptr<engine::StandardMaterial3D> fill_material() {
    static auto mat = [] {
        auto m = std::make_shared<engine::StandardMaterial3D>(FILL_COLOR);
        m->unshaded = true;
        m->transparency = engine::StandardMaterial3D::Transparency::Alpha;
        return m;
    }();
    return mat;
}

/// The translated name of an item ("Mystery Thing" for one no pack defines).
std::string item_name(const std::string& id) {
    const Registry* reg = Registry::get();
    if (!reg) return tr(id);
    return tr(ej::text(reg->get_item(id), "name", id));
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.append(sep);
        out.append(parts[i]);
    }
    return out;
}

float rand_range(float lo, float hi) {
    return static_cast<float>(engine::os::global_random().randf_range(lo, hi));
}

}  // namespace

GhostBlueprint::GhostBlueprint()
    : engine::Node3D("GhostBlueprint"), bp_(std::make_shared<const Json>(Json::object())) {}

GhostBlueprint::~GhostBlueprint() = default;

// ---- setup ----

void GhostBlueprint::setup(const std::string& id, std::shared_ptr<Json> placed_entry) {
    // 1. The id, the entry and the record.
    bp_id = id;
    entry = placed_entry && placed_entry->is_object() && !placed_entry->empty()
                ? std::move(placed_entry)
                : nullptr;
    const Registry* reg = Registry::get();
    const Json* record = reg ? reg->blueprints.find(id) : nullptr;
    bp_ = std::make_shared<const Json>(record ? *record : Json::object());

    // 2. Build-only pieces and sets have no level site.
    if (!entry && (ej::flag(bp(), "build_only", false) || bp().contains("stamp"))) {
        skip_ = true;
        return;
    }

    // 3. A raised placed site (a set's upper floor) takes its height once it is in the tree.
    if (entry) {
        const Json* y = ej::find(*entry, "y");
        if (y && y->is_number()) {
            has_y_ = true;
            y_ = static_cast<float>(ej::as_num(*y, 0.0));
        }
    }

    // 4. Named and grouped as an unbuilt site.
    set_name((entry ? "Placed_" : "Blueprint_") + id);
    add_to_group("blueprint");
    add_to_group("build_site");

    // 5. Saved counts of a placed site; the total is always the sum of the needs.
    static const Json none = Json::object();
    const Json& saved = entry ? ej::object(*entry, "remaining") : none;
    const Json& needs = ej::object(bp(), "needs");
    for (const auto& [item, value] : needs.items()) {
        int need = static_cast<int>(std::clamp<long long>(ej::whole(needs, item, 0), 0, MAX_NEED));
        int left = need;
        if (const Json* s = ej::find(saved, item); s && s->is_number())
            left = static_cast<int>(std::clamp<long long>(ej::whole(saved, item, need), 0, need));
        needs_.emplace_back(item, need);
        remaining.emplace_back(item, left);
        total_ += need;
    }

    // 6. The ghost look, and a label that follows the smells found.
    footprint_ = built_structure::footprint(bp());
    build_look();
    if (Game* game = Game::get())
        game->smell_discovered.connect(this, [this](const std::string&) { refresh_label(); });
    refresh_label();
}

void GhostBlueprint::build_look() {
    const vec3 s = footprint_;
    ghost_material_ = std::make_shared<engine::StandardMaterial3D>(GHOST_OPEN);
    ghost_material_->unshaded = true;
    ghost_material_->transparency = engine::StandardMaterial3D::Transparency::Alpha;
    ghost_material_->double_sided = true;

    auto* box = make_child<engine::MeshInstance3D>("Ghost");
    box->set_mesh(std::make_shared<engine::BoxMesh>(s));
    box->set_material_override(ghost_material_);
    box->set_cast_shadow(false);
    box->set_position({0.0f, s.y / 2.0f, 0.0f});
    ghost = box;

    auto* fill = make_child<engine::MeshInstance3D>("Fill");
    fill->set_mesh(
        std::make_shared<engine::BoxMesh>(vec3(s.x * FILL_SHRINK, 1.0f, s.z * FILL_SHRINK)));
    fill->set_material_override(fill_material());
    _fill = fill;

    auto* label = make_child<engine::Label3D>("Label");
    label->set_font_size(LABEL_FONT);
    label->set_outline_size(LABEL_OUTLINE);
    label->set_pixel_size(LABEL_PIXEL);
    label->set_billboard(true);
    label->set_position({0.0f, s.y + LABEL_ABOVE, 0.0f});
    label->hide();
    _label = label;
}

// ---- in the tree ----

void GhostBlueprint::enter_tree() {
    engine::Node3D::enter_tree();
    if (skip_) {
        queue_free();
        return;
    }
    if (has_y_) {
        has_y_ = false;
        tree()->call_deferred([site = engine::Ref<GhostBlueprint>(this), y = y_] {
            if (!site || !site->is_inside_tree()) return;
            vec3 p = site->position();
            site->set_position({p.x, y, p.z});
        });
    }
    if (!built_ && !demolished_ && saved_as_built()) complete(false);
}

bool GhostBlueprint::saved_as_built() const {
    if (entry) return ej::flag(*entry, "done", false);
    const Game* game = Game::get();
    return game && game->built.contains(bp_id);
}

engine::Node* GhostBlueprint::world() const { return parent(); }

void GhostBlueprint::process(double dt) {
    if (built_ || !_label) return;
    label_timer_ -= dt;
    if (label_timer_ > 0.0) return;
    label_timer_ = LABEL_TICK;
    _label->set_visible(label_wanted());
}

bool GhostBlueprint::label_wanted() const {
    engine::SceneTree* t = tree();
    if (!t) return false;
    const bool open = unlocked();
    const vec3 me = global_position();
    for (engine::Node* n : t->nodes_in_group("player_pet")) {
        auto* pet = dynamic_cast<engine::Node3D*>(n);
        if (!pet) continue;
        vec3 p = pet->global_position();
        if (glm::length(glm::vec2(p.x - me.x, p.z - me.z)) < LABEL_NEAR) return true;
        if (!open) continue;
        auto* pawn = dynamic_cast<PetPawn*>(n);
        if (!pawn) continue;
        if (pawn->build_mode) return true;
        auto* sniff = dynamic_cast<SniffMode*>(pawn->get_component("sniff"));
        if (sniff && sniff->sniff_active()) return true;
    }
    return false;
}

// ---- wants and deliveries ----

int GhostBlueprint::remaining_of(std::string_view item_id) const {
    for (const auto& [item, left] : remaining)
        if (item == item_id) return left;
    return 0;
}

int GhostBlueprint::missing() const {
    int n = 0;
    for (const auto& [item, left] : remaining) n += std::max(left, 0);
    return n;
}

bool GhostBlueprint::unlocked() const {
    std::string smell = ej::text(bp(), "unlocked_by_smell");
    if (smell.empty()) return true;
    const Game* game = Game::get();
    return game && game->smells.contains(smell);
}

bool GhostBlueprint::wants(const std::string& item_id) const {
    // A site built at start still counts its full needs (they are what a demolish refunds);
    // it must not take, and so swallow, another item.
    return !skip_ && !built_ && !demolished_ && unlocked() && remaining_of(item_id) > 0;
}

void GhostBlueprint::deposit(engine::RigidBody3D& body) {
    // 1. A body already on its way out (taken by another site this frame) counts once only.
    auto* prop = dynamic_cast<Prop*>(&body);
    if (!prop || prop->is_queued_for_deletion() || !wants(prop->item_id)) return;
    // 2. One fewer of that item wanted.
    for (auto& [item, left] : remaining)
        if (item == prop->item_id) {
            --left;
            break;
        }
    // 3. A placed site keeps its counts in its entry.
    Game* game = Game::get();
    if (entry) {
        Json counts = Json::object();
        for (const auto& [item, left] : remaining) counts[item] = left;
        (*entry)["remaining"] = std::move(counts);
        if (game) game->save_game();
    }
    // 4. The prop is used up.
    const vec3 was_at = prop->global_position();
    prop->queue_free();
    // 5. Each delivery pops a little higher than the one before.
    play_sound("pop", 1.0f + POP_STEP * static_cast<float>(total_ - missing()));
    if (engine::Node* w = world()) {
        Fx::ring(*w, global_position() + vec3(0.0f, DELIVERY_RING_UP, 0.0f), DELIVERY_RING_RADIUS,
                 DELIVERY_RING);
        Fx::burst(*w, was_at, sparkle(), 10, 3.0f, 0.06f, 0.6f);
    }
    // 6. The label shows the new counts; the last item completes the site.
    refresh_label();
    if (missing() == 0) complete(true);
}

// ---- the label ----

void GhostBlueprint::refresh_label() {
    if (built_ || !_label || !_fill) return;
    const vec3 s = footprint_;
    // 1. The fill rises from the ground to the full height.
    float progress = 1.0f - static_cast<float>(missing()) / static_cast<float>(std::max(total_, 1));
    float h = std::max(progress * s.y, FILL_MIN);
    _fill->set_scale({1.0f, h, 1.0f});
    _fill->set_position({0.0f, h / 2.0f, 0.0f});

    // 2. Locked: what to sniff.
    if (!unlocked()) {
        ghost_material_->albedo_color = GHOST_LOCKED;
        std::string smell = ej::text(bp(), "unlocked_by_smell");
        _label->set_text(join({"?", trf("Sniff: %s", {item_name(smell)})}, "\n"));
        _label->set_modulate(TINT_LOCKED);
        return;
    }
    // 3. Open: the name, one row per needed item, the toy box's hint.
    ghost_material_->albedo_color = GHOST_OPEN;
    std::vector<std::string> lines{tr(ej::text(bp(), "name", bp_id))};
    for (const auto& [item, need] : needs_)
        lines.push_back(trf("%s  %d / %d", {item_name(item), need - remaining_of(item), need}));
    std::vector<std::string> in_box = _toy_box_has();
    if (!in_box.empty()) lines.push_back(trf("in the Toy Box: %s", {join(in_box, ", ")}));
    _label->set_text(join(lines, "\n"));
    _label->set_modulate(TINT_OPEN);
}

std::vector<std::string> GhostBlueprint::_toy_box_has() const {
    std::vector<std::string> out;
    if (!is_inside_tree()) return out;
    engine::Node* box = tree()->first_node_in_group("toy_box");
    auto* chest = dynamic_cast<engine::Node3D*>(box);
    auto* stock = dynamic_cast<ToyBoxStock*>(box);
    if (!chest || !stock) return out;
    float reach = stock->quick_fill_range();
    if (glm::length(chest->global_position() - global_position()) > reach) return out;
    for (const auto& [item, left] : remaining)
        if (left > 0 && stock->count(item) > 0) out.push_back(item_name(item));
    return out;
}

// ---- completion ----

void GhostBlueprint::complete(bool celebrate) {
    if (built_) return;
    // 1. No longer a delivery target; the ghost look goes.
    built_ = true;
    remove_from_group("blueprint");
    // Taken out at once: a silent build runs before these children are in the tree, where a
    // queued free would never come.
    for (engine::Node* part :
         {static_cast<engine::Node*>(ghost.get()), static_cast<engine::Node*>(_fill.get()),
          static_cast<engine::Node*>(_label.get())})
        if (part) remove_child(part);
    ghost.reset();
    _fill.reset();
    _label.reset();

    // 2. The structure stands in the ghost's place.
    engine::Node* w = world();
    built_structure::build(*this, bp(), w);
    if (!celebrate) return;

    // 3. Recorded first, so the save that "built:<id>" makes holds it.
    Game* game = Game::get();
    if (entry)
        (*entry)["done"] = true;
    else if (game)
        game->built.add(bp_id);
    if (w)
        Fx::burst(*w, global_position() + vec3(0.0f, footprint_.y, 0.0f), confetti(), 80, 8.0f,
                  0.1f, 2.0f);
    play_sound("fanfare", 1.0f);
    int bones = ej::count(bp(), "reward_bones", DEFAULT_REWARD_BONES, 0, MAX_REWARD);
    if (game) {
        game->add_bones(bones);
        game->say(trf("You built the %s!  +%d bones", {tr(ej::text(bp(), "name", bp_id)), bones}),
                  Color::hex("#ffd700"));
    }
    set_scale(POP_SCALE);
    create_tween()
        ->tween_property<vec3>([this] { return scale(); }, [this](vec3 v) { set_scale(v); },
                               vec3(1.0f), SPRING_BACK)
        .set_trans(engine::Trans::Elastic)
        .set_ease(engine::Ease::Out);
    if (game) game->emit_event("built:" + bp_id);
}

// ---- demolition ----

void GhostBlueprint::demolish() {
    // A second call (two demolish holds in one frame) must not refund again.
    if (skip_ || demolished_) return;
    demolished_ = true;
    engine::Node* w = world();
    const vec3 at = global_position();

    // 1. What went in comes out, stacked and spilling outward.
    int i = 0;
    for (const auto& [item, need] : needs_) {
        int refund = built_ ? need : need - remaining_of(item);
        for (int n = 0; n < refund; ++n, ++i) {
            if (!w) continue;
            float x = rand_range(-REFUND_SPREAD, REFUND_SPREAD);
            float z = rand_range(-REFUND_SPREAD, REFUND_SPREAD);
            Prop* prop =
                Prop::spawn(*w, item, at + vec3(x, REFUND_RISE + float(i) * REFUND_STEP, z));
            float vx = rand_range(-REFUND_THROW, REFUND_THROW);
            float vz = rand_range(-REFUND_THROW, REFUND_THROW);
            if (prop) prop->set_linear_velocity({vx, REFUND_UP, vz});
        }
    }

    // 2 and 3. Its saved state goes.
    if (Game* game = Game::get()) {
        if (entry)
            std::erase_if(game->placed,
                          [this](const std::shared_ptr<Json>& e) { return e == entry; });
        else
            game->built.erase(bp_id);
        game->save_game();
    }

    // 4. A puff of sparkles and a low pop.
    if (w) Fx::burst(*w, at + vec3(0.0f, 0.5f, 0.0f), sparkle(), 20, 4.0f, 0.08f, 0.8f);
    play_sound("pop", DEMOLISH_PITCH);

    // 5. Gone for carriers and build mode at once; freed at the end of the frame.
    remove_from_group("blueprint");
    remove_from_group("build_site");
    queue_free();
}

void GhostBlueprint::play_sound(const std::string& sound, float pitch) {
    if (Game* game = Game::get()) game->play_sfx(sound, global_position(), pitch);
}

}  // namespace grivvy
