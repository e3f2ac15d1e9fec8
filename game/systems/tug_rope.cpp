#include "game/systems/tug_rope.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/physics/joints.h"
#include "engine/physics/shape.h"
#include "engine/scene/primitives/capsule_mesh.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/components/mouth_carry.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "game/world/fx.h"
#include "game/world/prop.h"

namespace grivvy {

namespace em = engine::math;
using engine::Color;
using glm::vec2;
using glm::vec3;

namespace {

// The rope's bodies.
constexpr float SEG_RADIUS = 0.05f;
constexpr float SEG_LOOK_EXTRA = 0.06f;  // the look is this much longer than the shape (m)
constexpr float SEG_LINEAR_DAMP = 1.5f, SEG_ANGULAR_DAMP = 3.0f;
constexpr float HANDLE_LINEAR_DAMP = 0.8f, HANDLE_ANGULAR_DAMP = 2.0f;
/// Rope bodies turn as if their mass sat this far from their centre (m): thin capsules pulled
/// at their ends, and handles dragged by a grip off their centre, spin up wildly otherwise.
constexpr float ROPE_GYRATION = 0.4f;
/// From handle A to the first pin, and from the last pin to handle B (m).
constexpr float HANDLE_GAP = 0.15f;
// The stake.
constexpr float STAKE_TOP_RADIUS = 0.05f, STAKE_BOTTOM_RADIUS = 0.07f, STAKE_HEIGHT = 0.7f;
constexpr float STAKE_BESIDE = 0.25f, STAKE_Y = 0.3f, STAKE_KNOCKED = 0.6f;
// Where the rope must stay (from the yard's centre, m).
constexpr float OUT_BELOW = -4.0f, OUT_X = 30.0f, OUT_Z = 40.0f;

// The tug.
constexpr float TAUT = 0.85f;         // of the span: handles farther apart than this
constexpr float DRAG_MARGIN = 0.05f;  // effort difference that drags the weaker pet
constexpr float TENSION_FROM = 0.4f;  // strain (m) below which the rope is slack
constexpr float TENSION_MAX = 2.0f;
constexpr float SHAKE = 0.15f;                                 // impulse per tension (N s)
constexpr float TENSION_EVERY = 1.2f;                          // s
constexpr float NO_VERDICT_BEFORE = 0.4f, BROKEN_FROM = 0.6f;  // s
constexpr float EFFORT_GAP = 0.1f, GROUND_GAP = 0.1f;
constexpr float COOLDOWN = 2.0f;
constexpr double AGAIN_DELAY = 1.1;
// Pulling the stake alone.
constexpr float STAKE_STRAIN = 0.6f, STAKE_EFFORT = 0.3f;
constexpr float STAKE_SHAKE = 0.08f;
constexpr float GRR_EVERY = 0.9f;
constexpr float RETIE_AFTER = 25.0f;
constexpr float POP_TOWARD = 6.0f, POP_UP = 3.0f;
// The label.
constexpr float LABEL_HEIGHT = 1.1f, LABEL_WOBBLE = 0.05f, LABEL_WOBBLE_RATE = 0.02f;
constexpr float LABEL_PIXEL = 0.005f;
constexpr int MIDDLE_SEGMENT = 4;

const Color LABEL_GOLD = Color::hex("#ffd23f");
const Color LABEL_HOT = Color::hex("#ff5a3c");
const Color GRR_ORANGE = Color::hex("#ff9f3c");
const Color SPARKLE_PINK = Color::hex("#ff7aa8");
const Color ROPE = Color::hex("#e9d8a6");
const Color STAKE_WOOD = Color::hex("#7a5230");

vec3 flat(vec3 v) { return {v.x, 0.0f, v.z}; }

Bite* bite_of(const PetPawn& pet) { return pet.get_component_as<Bite>("bite"); }

void emit(const std::string& name, const Json& data = Json::object()) {
    if (Game* g = Game::get()) g->emit_event(name, data);
}

void sound(const std::string& name, vec3 at, float pitch = 1.0f) {
    if (Game* g = Game::get()) g->play_sfx(name, at, pitch);
}

float random_unit() { return float(engine::os::global_random().randf_range(-1.0, 1.0)); }
bool coin() { return engine::os::global_random().randf() < 0.5; }

}  // namespace

TugRope::TugRope() : engine::Node3D("TugRope") {}

TugRope::~TugRope() = default;

void TugRope::attach(Backyard& w) {
    world = &w;
    seg_shape_ = std::make_shared<engine::CapsuleShape3D>(SEG_RADIUS, SEG_LEN);
    auto seg_mesh =
        std::make_shared<engine::CapsuleMesh>(SEG_RADIUS, SEG_LEN + SEG_LOOK_EXTRA, 8, 2);
    seg_material_ = std::make_shared<engine::StandardMaterial3D>(ROPE);
    seg_material_->roughness = 0.9f;
    seg_mesh->set_material(seg_material_);
    seg_mesh_ = seg_mesh;
    auto stake_material = std::make_shared<engine::StandardMaterial3D>(STAKE_WOOD);
    stake_material->roughness = 0.9f;
    auto stake_mesh = std::make_shared<engine::CylinderMesh>(STAKE_TOP_RADIUS, STAKE_BOTTOM_RADIUS,
                                                             STAKE_HEIGHT, 10);
    stake_mesh->set_material(stake_material);
    stake_mesh_ = stake_mesh;

    auto* l = make_child<engine::Label3D>("TugLabel");
    l->set_billboard(true);
    l->set_no_depth_test(true);
    l->set_font_size(96);
    l->set_outline_size(18);
    l->set_pixel_size(LABEL_PIXEL);
    l->set_text(tr("TUG!"));
    l->set_modulate(LABEL_GOLD);
    l->set_cast_shadow(false);
    l->hide();
    label = l;
    build_rope();
}

// ---- laying and freeing the rope ----

void TugRope::build_rope() {
    free_rope();
    lay_rope();
    if (pet_count() <= 1) tie();
}

void TugRope::free_rope() {
    untie(false);
    Backyard* w = world.get();
    for (engine::RigidBody3D* body : _bodies()) {
        // Whoever holds it lets go first.
        if (w)
            for (const engine::Ref<PetPawn>& p : w->pawns)
                if (Bite* bite = p ? bite_of(*p) : nullptr; bite && bite->held.get() == body)
                    bite->drop();
        // Out of the simulation at once: a new rope is laid in the same place this frame.
        body->set_collision_layer(0);
        body->set_collision_mask(0);
        body->queue_free();
    }
    for (const engine::Ref<engine::Joint3D>& j : joints_)
        if (engine::Joint3D* joint = j.get()) joint->queue_free();
    joints_.clear();
    ignored_.clear();
    handles.clear();
    segments.clear();
    end_tug();
}

void TugRope::lay_rope() {
    Backyard* w = world.get();
    if (!w) return;
    span = 2.0f * HANDLE_GAP + SEG_LEN * float(SEGMENTS);
    const vec3 along(1.0f, 0.0f, 0.0f);
    Prop* a = make_handle(ORIGIN);
    for (int i = 0; i < SEGMENTS; ++i)
        if (engine::RigidBody3D* s =
                make_segment(i, ORIGIN + along * (HANDLE_GAP + SEG_LEN * (float(i) + 0.5f))))
            segments.emplace_back(s);
    Prop* b = make_handle(ORIGIN + along * span);
    if (!a || !b) return;
    handles = {a, b};
    // The handles pass through the rope and each other.
    for (const auto& s : segments) {
        a->add_collision_exception_with(s.get());
        b->add_collision_exception_with(s.get());
    }
    a->add_collision_exception_with(b);
    // A pin between each two neighbours, from handle A to handle B.
    engine::RigidBody3D* prev = a;
    for (int i = 0; i < int(segments.size()); ++i) {
        pin(*prev, segments[size_t(i)].get(), ORIGIN + along * (HANDLE_GAP + SEG_LEN * float(i)));
        prev = segments[size_t(i)].get();
    }
    pin(*prev, b, ORIGIN + along * (span - HANDLE_GAP));
}

Prop* TugRope::make_handle(vec3 at) {
    Backyard* w = world.get();
    if (!w) return nullptr;
    Prop* h = Prop::spawn(*w, HANDLE_ID, at);
    // Lying across the rope, like the grip of a handle; it never counts as knocked over.
    h->set_rotation({em::PI * 0.5f, 0.0f, 0.0f});
    h->knocked = true;
    h->set_linear_damp(HANDLE_LINEAR_DAMP);
    h->set_angular_damp(HANDLE_ANGULAR_DAMP);
    h->set_inertia(vec3(h->mass() * ROPE_GYRATION * ROPE_GYRATION));
    return h;
}

engine::RigidBody3D* TugRope::make_segment(int i, vec3 at) {
    Backyard* w = world.get();
    if (!w) return nullptr;
    auto seg = std::make_unique<engine::RigidBody3D>("TugRopeSeg" + std::to_string(i));
    seg->set_mass(SEG_MASS);
    seg->set_collision_layer(layers::PROPS);
    seg->set_collision_mask(layers::WORLD);
    seg->set_linear_damp(SEG_LINEAR_DAMP);
    seg->set_angular_damp(SEG_ANGULAR_DAMP);
    seg->set_inertia(vec3(SEG_MASS * ROPE_GYRATION * ROPE_GYRATION));
    seg->set_position(at);
    // Capsules stand along y: turned a quarter about z, they lie along the rope.
    auto* shape = seg->make_child<engine::CollisionShape3D>(seg_shape_);
    shape->set_rotation({0.0f, 0.0f, em::PI * 0.5f});
    auto* look = seg->make_child<engine::MeshInstance3D>("Look");
    look->set_mesh(seg_mesh_);
    look->set_rotation({0.0f, 0.0f, em::PI * 0.5f});
    look->set_cast_shadow(false);
    return w->add_child(std::move(seg));
}

void TugRope::pin(engine::RigidBody3D& a, engine::RigidBody3D* b, vec3 at) {
    Backyard* w = world.get();
    if (!w || !b) return;
    auto joint = std::make_unique<engine::PinJoint3D>("TugRopePin");
    joint->set_position(at);
    joint->set_node_a(&a);
    joint->set_node_b(b);
    joint->set_meta("tug_rope", true);
    joints_.emplace_back(w->add_child(std::move(joint)));
}

void TugRope::tie() {
    Backyard* w = world.get();
    Prop* b = handles.size() == 2 ? handles[1].get() : nullptr;
    if (!w || !b) return;
    const vec3 at = b->global_position();
    auto post = std::make_unique<engine::MeshInstance3D>("TugStake");
    post->set_mesh(stake_mesh_);
    post->set_position({at.x + STAKE_BESIDE, STAKE_Y, at.z});
    stake_ = w->add_child(std::move(post));
    // Handle B held to the world where it lies.
    auto joint = std::make_unique<engine::PinJoint3D>("TugStakePin");
    joint->set_position(at);
    joint->set_node_a(b);
    joint->set_meta("tug_rope", true);
    stake_joint_ = w->add_child(std::move(joint));
    tied = true;
    _stake_t = 0.0f;
}

void TugRope::untie(bool pop) {
    if (engine::Joint3D* j = stake_joint_.get()) j->queue_free();
    stake_joint_.reset();
    if (engine::MeshInstance3D* post = stake_.get()) {
        if (pop) {
            // Knocked askew; it stays until the rope is laid again.
            post->set_rotation({0.0f, 0.0f, STAKE_KNOCKED});
        } else {
            post->queue_free();
            stake_.reset();
        }
    }
    tied = false;
    _stake_t = 0.0f;
}

std::vector<engine::RigidBody3D*> TugRope::_bodies() const {
    std::vector<engine::RigidBody3D*> out;
    for (const auto& s : segments)
        if (engine::RigidBody3D* b = s.get()) out.push_back(b);
    for (const auto& h : handles)
        if (Prop* p = h.get()) out.push_back(p);
    return out;
}

engine::Node3D* TugRope::stake() const { return stake_.get(); }
engine::Joint3D* TugRope::stake_joint() const { return stake_joint_.get(); }

// ---- every physics frame ----

void TugRope::physics_process(double dt_d) {
    const float dt = float(dt_d);
    // A handle gone: a fresh rope.
    if (rope_missing()) {
        build_rope();
        return;
    }
    ignore_pets();
    cap_speeds();
    // Carried off into the street or the town: it snaps back to its place.
    if (rope_out_of_bounds()) {
        build_rope();
        return;
    }
    _cooldown = std::max(_cooldown - dt, 0.0f);
    // A second player joined: the stake goes.
    if (tied && pet_count() >= 2) {
        untie(false);
        if (Game* g = Game::get())
            g->say(tr("The tug rope is untied — grab an end each!"), LABEL_GOLD);
    }
    PetPawn* on_a = holder(handles[0].get());
    PetPawn* on_b = holder(handles[1].get());
    if (on_a && on_b && on_a != on_b) {
        tug(*on_a, *on_b, dt);
    } else {
        if (!_tug_pawns.empty()) judge_broken();
        end_tug();
        solo(on_a ? on_a : on_b, dt);
    }
    place_label();
}

void TugRope::ignore_pets() {
    // The segments feel only the ground: pets step over the rope, as over any thin line, and
    // never pin a segment under them against its neighbours (a joiner is taken in at once).
    Backyard* w = world.get();
    if (!w) return;
    for (const engine::Ref<PetPawn>& p : w->pawns) {
        PetPawn* pet = p.get();
        if (!pet || std::find(ignored_.begin(), ignored_.end(), p) != ignored_.end()) continue;
        for (const auto& s : segments)
            if (engine::RigidBody3D* seg = s.get()) pet->add_collision_exception_with(seg);
        ignored_.push_back(p);
    }
}

bool TugRope::rope_missing() const {
    if (handles.size() != 2) return true;
    for (const auto& h : handles)
        if (!h || h->is_queued_for_deletion()) return true;
    return false;
}

bool TugRope::rope_out_of_bounds() const {
    for (const engine::RigidBody3D* b : _bodies()) {
        const vec3 p = b->global_position();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return true;
        if (p.y < OUT_BELOW || std::abs(p.x) > OUT_X || std::abs(p.z) > OUT_Z) return true;
    }
    return false;
}

void TugRope::cap_speeds() {
    for (engine::RigidBody3D* b : _bodies()) {
        if (b->frozen()) continue;
        const vec3 v = b->linear_velocity(), w = b->angular_velocity();
        if (glm::length(v) > MAX_SPEED) b->set_linear_velocity(em::limit_length(v, MAX_SPEED));
        if (glm::length(w) > MAX_SPIN) b->set_angular_velocity(em::limit_length(w, MAX_SPIN));
    }
}

PetPawn* TugRope::holder(const Prop* handle) const {
    Backyard* w = world.get();
    if (!w || !handle) return nullptr;
    for (const engine::Ref<PetPawn>& p : w->pawns)
        if (PetPawn* pet = p.get())
            if (Bite* bite = bite_of(*pet); bite && bite->held.get() == handle) return pet;
    return nullptr;
}

float TugRope::strain(const PetPawn& pet, const Prop* handle) const {
    if (!handle) return 0.0f;
    const vec3 mouth = pet.mouth ? pet.mouth->global_position() : pet.global_position();
    return glm::length(mouth - handle->global_position());
}

int TugRope::pet_count() const {
    Backyard* w = world.get();
    if (!w) return 0;
    return int(std::count_if(w->pawns.begin(), w->pawns.end(),
                             [](const engine::Ref<PetPawn>& p) { return bool(p); }));
}

float TugRope::effort(const PetPawn& pet, vec3 point) {
    const vec2 input = pet.move_input();
    if (pet.control_locked || input == vec2(0.0f)) return 0.0f;
    const vec3 away = flat(pet.global_position() - point);
    if (glm::length(away) < 0.01f) return 0.0f;
    // The stick turned by the camera into a ground direction, as the pet itself steers.
    const float c = std::cos(pet.cam_yaw), s = std::sin(pet.cam_yaw);
    const vec3 dir(input.x * c + input.y * s, 0.0f, -input.x * s + input.y * c);
    return std::clamp(glm::dot(em::safe_normalize(dir), glm::normalize(away)) * glm::length(input),
                      0.0f, 1.0f);
}

float TugRope::_pulled(int which) const {
    if (_tug_pawns.size() != 2 || _tug_start.size() != 2 || which < 0 || which > 1) return 0.0f;
    const PetPawn* pet = _tug_pawns[size_t(which)].get();
    const PetPawn* other = _tug_pawns[size_t(1 - which)].get();
    if (!pet || !other) return 0.0f;
    const vec3 start = _tug_start[size_t(which)];
    const vec3 toward = flat(other->global_position() - start);
    if (glm::length(toward) < 0.01f) return 0.0f;
    return glm::dot(flat(pet->global_position() - start), glm::normalize(toward));
}

// ---- the tug ----

void TugRope::tug(PetPawn& a, PetPawn& b, float dt) {
    // A new pair (or the same two on swapped ends) starts a new tug.
    if (_tug_pawns.size() != 2 || _tug_pawns[0].get() != &a || _tug_pawns[1].get() != &b)
        start_tug(a, b);
    _tug_t += dt;
    engine::Label3D* l = label.get();
    if (l) l->set_text(tr("TUG!"));

    // Who pulls how hard, and how far each mouth is from its handle.
    const float ea = effort(a, b.global_position());
    const float eb = effort(b, a.global_position());
    const float sa = strain(a, handles[0].get());
    const float sb = strain(b, handles[1].get());
    const float tension = std::clamp(std::max(sa, sb) - TENSION_FROM, 0.0f, TENSION_MAX);

    // A taut rope drags the weaker pet toward the stronger one.
    if (glm::length(handles[0]->global_position() - handles[1]->global_position()) > TAUT * span) {
        auto drag = [dt](PetPawn& weak, const PetPawn& strong, float by) {
            const vec3 dir =
                em::safe_normalize(flat(strong.global_position() - weak.global_position()));
            weak.move_and_collide(dir * by * PULL_SPEED * dt);
        };
        if (eb - ea > DRAG_MARGIN)
            drag(a, b, eb - ea);
        else if (ea - eb > DRAG_MARGIN)
            drag(b, a, ea - eb);
    }

    // The label reddens and swells with the tension.
    if (l) {
        l->show();
        l->set_modulate(LABEL_GOLD.lerp(LABEL_HOT, std::clamp(tension, 0.0f, 1.0f)));
        l->set_pixel_size(LABEL_PIXEL *
                          (1.0f + 0.25f * tension + 0.06f * tension * std::sin(40.0f * _tug_t)));
    }

    // A strained rope quivers, and now and then one of them strains visibly.
    if (tension > 0.05f) {
        shake_inner(tension * SHAKE);
        _grr_t -= dt;
        if (_grr_t <= 0.0f) {
            _grr_t = TENSION_EVERY;
            (coin() ? a : b).squash(0.15f);
            emit("tug_tension", Json{{"tension", tension}});
        }
    }

    // The verdict.
    if (_tug_t < NO_VERDICT_BEFORE || _cooldown > 0.0f) return;
    const int loser = _verdict(_pulled(0), _pulled(1), ea, eb, sa, sb, coin());
    if (loser == 0)
        _resolve(b, a);
    else if (loser == 1)
        _resolve(a, b);
}

void TugRope::start_tug(PetPawn& a, PetPawn& b) {
    _tug_pawns = {&a, &b};
    _tug_start = {a.global_position(), b.global_position()};
    _tug_t = 0.0f;
    _grr_t = TENSION_EVERY;
    a.say(tr("grr!"), 0.8f);
    b.say(tr("grrr!"), 0.8f);
    emit("tug_start");
}

int TugRope::_verdict(float pa, float pb, float ea, float eb, float sa, float sb, bool coin) {
    // Dragged far enough: the one that lost more ground (the pet on A on a tie).
    if (pa >= WIN_PULLED || pb >= WIN_PULLED) return pb > pa ? 1 : 0;
    // Stretched far enough: the weaker pull, else the more ground lost, else the coin.
    if (sa > WIN_STRAIN || sb > WIN_STRAIN) {
        if (std::abs(ea - eb) > EFFORT_GAP) return ea < eb ? 0 : 1;
        if (std::abs(pa - pb) > GROUND_GAP) return pa > pb ? 0 : 1;
        return coin ? 0 : 1;
    }
    return -1;
}

void TugRope::judge_broken() {
    PetPawn* a = _tug_pawns.size() == 2 ? _tug_pawns[0].get() : nullptr;
    PetPawn* b = _tug_pawns.size() == 2 ? _tug_pawns[1].get() : nullptr;
    if (_tug_t < BROKEN_FROM || _cooldown > 0.0f || !a || !b) return;
    // The one that still holds its end wins; both letting go ends it without a winner.
    const bool a_holds = holder(handles[0].get()) == a;
    const bool b_holds = holder(handles[1].get()) == b;
    if (a_holds && !b_holds)
        _resolve(*a, *b);
    else if (b_holds && !a_holds)
        _resolve(*b, *a);
}

void TugRope::_resolve(PetPawn& winner, PetPawn& loser) {
    _cooldown = COOLDOWN;
    last_winner = &winner;
    // The loser lets go and flops over (or, without play dead, is thrown up).
    if (Bite* bite = bite_of(loser))
        for (const auto& h : handles)
            if (h && bite->held.get() == h.get()) bite->drop();
    loser.say(tr("whoaaa!"), 1.0f);
    if (auto* pd = loser.get_component_as<PlayDeadHooks>("play_dead"))
        pd->flop(1.0f);
    else
        loser.launch({0.0f, 3.0f, 0.0f});
    // The winner celebrates.
    winner.say(tr("Victory wag!"), 1.6f);
    winner.wag_amount = 1.0f;
    winner.squash(-0.25f);
    const vec3 w_at = winner.global_position(), l_at = loser.global_position();
    if (Backyard* w = world.get()) {
        const std::vector<Color> sparkles{LABEL_GOLD, SPARKLE_PINK, engine::colors::WHITE};
        Fx::burst(*w, w_at + vec3(0, 0.8f, 0), sparkles, 30, 4.0f);
        Fx::burst(*w, l_at + vec3(0, 0.6f, 0), sparkles, 24, 3.5f);
        Fx::burst(*w, (w_at + l_at) * 0.5f + vec3(0, 1.0f, 0), sparkles, 16, 3.0f);
        Fx::float_text(*w, w_at + vec3(0, 1.4f, 0), tr("TUG CHAMP!"), LABEL_GOLD);
        Fx::float_text(*w, l_at + vec3(0, 1.2f, 0), tr("Good tug!"), SPARKLE_PINK);
    }
    // The loser asks for more, a little later; the delay is the loser's.
    if (engine::SceneTree* t = loser.tree())
        t->create_timer(AGAIN_DELAY)->timeout.connect(&loser, [pet = engine::Ref<PetPawn>(&loser)] {
            if (PetPawn* p = pet.get()) {
                p->say(tr("Again! Again!"), 1.6f);
                p->wag_amount = 1.0f;
            }
        });
    sound("fanfare", w_at);
    sound("boing", l_at, 0.8f);
    emit("tug_win", Json{{"winner", winner.player_index}, {"loser", loser.player_index}});
    end_tug();
}

void TugRope::end_tug() {
    _tug_pawns.clear();
    _tug_start.clear();
    _tug_t = 0.0f;
    if (engine::Label3D* l = label.get()) l->hide();
}

// ---- one pet, or none ----

void TugRope::solo(PetPawn* p, float dt) {
    // Untied: laid again (and tied) after a long while without anyone, when one pet plays.
    if (!tied) {
        if (!p && pet_count() <= 1) {
            _retie_t += dt;
            if (_retie_t > RETIE_AFTER) {
                build_rope();
                _retie_t = 0.0f;
            }
        } else {
            _retie_t = 0.0f;
        }
        return;
    }
    _retie_t = 0.0f;
    if (!p) {
        _stake_t = std::max(_stake_t - dt, 0.0f);
        return;
    }
    Bite* bite = bite_of(*p);
    // A bark lets go.
    if (p->tree() && engine::InputMap::of(*p->tree()).is_action_just_pressed(p->act("bark"))) {
        if (bite) bite->drop();
        p->say(tr("pah!"), 0.6f);
        return;
    }
    const Prop* held = holder(handles[0].get()) == p ? handles[0].get() : handles[1].get();
    engine::Label3D* l = label.get();
    if (strain(*p, held) > STAKE_STRAIN &&
        effort(*p, handles[1]->global_position()) > STAKE_EFFORT) {
        _stake_t += dt;
        if (l) {
            l->set_text(tr("GRR!"));
            l->set_modulate(GRR_ORANGE);
            l->set_pixel_size(LABEL_PIXEL);
            l->show();
        }
        shake_inner(STAKE_SHAKE);
        _grr_t -= dt;
        if (_grr_t <= 0.0f) {
            _grr_t = GRR_EVERY;
            p->say(tr("grr!"), 0.6f);
            p->squash(0.12f);
        }
    } else {
        _stake_t = std::max(_stake_t - dt * 0.5f, 0.0f);
        if (l) {
            l->hide();
            l->set_text(tr("TUG!"));
        }
    }
    if (_stake_t >= STAKE_TIME) pop_stake(*p);
}

void TugRope::pop_stake(PetPawn& p) {
    untie(true);
    if (engine::Label3D* l = label.get()) l->hide();
    Prop* b = handles[1].get();
    const vec3 toward = em::safe_normalize(flat(p.global_position() - b->global_position()));
    b->apply_central_impulse(toward * POP_TOWARD + vec3(0, POP_UP, 0));
    p.say(tr("Victory wag!"), 1.4f);
    p.wag_amount = 1.0f;
    const Prop* held = holder(handles[0].get()) == &p ? handles[0].get() : b;
    const vec3 at = held->global_position() + vec3(0, 0.4f, 0);
    if (Backyard* w = world.get()) Fx::burst(*w, at, {ROPE, STAKE_WOOD}, 18, 3.0f);
    sound("pop", at, 0.8f);
    emit("tug_stake");
}

void TugRope::shake_inner(float strength) {
    // The inner segments only: the ends stay with the handles.
    for (size_t i = 1; i + 1 < segments.size(); ++i)
        if (engine::RigidBody3D* s = segments[i].get())
            s->apply_central_impulse(vec3(0.0f, random_unit(), random_unit()) * strength);
}

void TugRope::place_label() {
    engine::Label3D* l = label.get();
    if (!l) return;
    vec3 at = ORIGIN;
    if (size_t(MIDDLE_SEGMENT) < segments.size())
        if (engine::RigidBody3D* s = segments[MIDDLE_SEGMENT].get()) at = s->global_position();
    const float wobble =
        std::sin(float(engine::os::ticks_msec()) * LABEL_WOBBLE_RATE) * LABEL_WOBBLE;
    l->set_global_position(at + vec3(0.0f, LABEL_HEIGHT + wobble, 0.0f));
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::TugRope);
