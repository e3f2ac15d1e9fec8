/*
 * Keeps one sandwich on offer, tracked by a Ref to it and two timers, refill and laugh.
 * enter_tree() serves the first one; a "picked:sandwich" game event lets go of it and starts
 * refill; physics_process() counts that down and serves the next. Picks and barks also set laugh,
 * which physics_process() turns into the picnicker's rocking. setup() supplies the numbers, the
 * event connection and the look, and without the look speech and rocking are skipped.
 */
#include "game/world/event_picnic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/plugins.h"
#include "engine/io/json.h"
#include "engine/physics/bodies.h"
#include "engine/physics/shape.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/actor_kit.h"
#include "game/world/fx.h"
#include "game/world/prop.h"
#include "game/world/speech_bubble.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;
using glm::vec3;

namespace {

constexpr const char* SANDWICH = "sandwich";
constexpr vec3 BASKET_SIZE{0.5f, 0.3f, 0.35f};
// The centre sits at half the basket's height (0.3 / 2 = 0.15), so the base stands on the ground.
// The top is then at 0.3, and SERVE_AT drops the sandwich from 0.15 m above it. Change the three
// together.
constexpr vec3 BASKET_AT{0.5f, 0.15f, 0.0f};
constexpr vec3 SERVE_AT{0.5f, 0.45f, 0.0f};  // on the basket
constexpr vec3 PICNICKER_AT{-0.6f, 0.0f, -0.1f};
constexpr vec3 BUBBLE_AT{-0.6f, 1.8f, 0.0f};
constexpr float ROCK_RATE = 20.0f, ROCK_ANGLE = 0.15f;
constexpr float TAKE_LAUGH = 1.5f, BARK_LAUGH = 0.6f;
constexpr double MAX_DELAY = 1e6;  // s
constexpr int MAX_BONES = 1000000000;

}  // namespace

PicnicConfig PicnicConfig::from(const Json& r) {
    PicnicConfig c;
    c.id = ej::text(r, "id", c.id);
    c.name = ej::text(r, "name", c.name);
    c.bones = ej::count(r, "bones", c.bones, 0, MAX_BONES);
    // The lower bound matters because a negative refill means "nothing pending": a delay of -5
    // would be set again every frame and never reach serve().
    c.refill_delay = float(ej::clamped(r, "refill_delay", c.refill_delay, 0.0, MAX_DELAY));
    return c;
}

EventPicnic::EventPicnic() : engine::Node3D("EventPicnic") {}

EventPicnic::~EventPicnic() = default;

// ---- set-up ----

void EventPicnic::setup(const Json& record) {
    def = PicnicConfig::from(record);
    set_name("Event_" + def.id);
    add_to_group("reactable");
    if (Game* game = Game::get())
        game->game_event.connect(
            this, [this](const std::string& name, const Json&) { on_game_event(name); });
    if (!visual) build_look();
}

void EventPicnic::build_look() {
    namespace kit = actor_kit;
    // The checkered blanket.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            kit::box(*this, {0.6f, 0.02f, 0.6f}, {-0.9f + 0.6f * i, 0.01f, -0.6f + 0.6f * j},
                     (i + j) % 2 == 0 ? "#e05a5a" : "#fdf6ec");
    // The basket is solid, so the sandwich rests on it.
    auto* basket = make_child<engine::StaticBody3D>("Basket");
    basket->set_collision_layer(layers::WORLD);
    basket->set_position(BASKET_AT);
    // The collision shape and the drawn box share one size, so the sandwich rests on the surface
    // the player sees.
    basket->make_child<engine::CollisionShape3D>(std::make_shared<engine::BoxShape3D>(BASKET_SIZE));
    kit::box(*basket, BASKET_SIZE, vec3(0.0f), "#b08850");
    // The picnicker.
    auto* v = make_child<engine::Node3D>("Visual");
    v->set_position(PICNICKER_AT);
    kit::capsule(*v, 0.28f, 0.8f, {0.0f, 0.55f, 0.0f}, "#f2a541");
    kit::sphere(*v, 0.19f, {0.0f, 1.1f, 0.0f}, "#e0b08a");
    kit::box(*v, {0.36f, 0.08f, 0.36f}, {0.0f, 1.28f, 0.0f}, "#6b3f2a");
    visual = v;
    auto* b = make_child<SpeechBubble>("Bubble");
    b->set_position(BUBBLE_AT);
    bubble = b;
}

void EventPicnic::enter_tree() {
    engine::Node3D::enter_tree();
    // serve() needs a parent and a world position, so the first sandwich waits until the node is
    // in the tree.
    if (!sandwich) serve();
}

void EventPicnic::serve() {
    engine::Node* world = parent();
    if (!world) return;
    const engine::Transform3D& xf = global_transform();
    // Spawned under the picnic's parent, not the picnic, so it is a prop of the yard that a pet
    // can carry off.
    sandwich = Prop::spawn(*world, SANDWICH, xf.xform(SERVE_AT), global_rotation().y);
}

void EventPicnic::say(const std::string& text, float seconds) {
    if (SpeechBubble* b = bubble.get()) b->say(text, seconds);
}

// ---- every physics frame ----

void EventPicnic::physics_process(double dt_d) {
    const float dt = float(dt_d);
    laugh = std::max(laugh - dt, 0.0f);
    if (visual) {
        // The tilt is computed afresh from the time left, never added up, so it ends at exactly 0.
        // The swing is full while laugh is above 1 s and then shrinks: a take (1.5) rocks by up to
        // 0.15 rad for half a second before fading, a bark (0.6) starts at 60% of that.
        const vec3 r = visual->rotation();
        visual->set_rotation(
            {std::sin(laugh * ROCK_RATE) * ROCK_ANGLE * std::min(laugh, 1.0f), r.y, r.z});
    }
    // A sandwich that vanished without a pick here (stored, freed) is served again too.
    if (refill < 0.0f && (!sandwich || sandwich->is_queued_for_deletion())) {
        sandwich.reset();
        refill = def.refill_delay;
    }
    // A separate test, not an else, so a wait that began just above already counts this frame and
    // a delay of 0 serves at once.
    if (refill >= 0.0f) {
        refill -= dt;
        if (refill <= 0.0f) {
            // Back to the idle marker before serving. If no sandwich comes of it, the next frame
            // finds the Ref empty and starts another full wait.
            refill = -1.0f;
            serve();
            say(tr("Mmm, sandwich number two!"), 1.8f);
        }
    }
}

// ---- a pet takes the sandwich ----

void EventPicnic::on_game_event(const std::string& name) {
    if (name != std::string("picked:") + SANDWICH) return;
    Prop* s = sandwich.get();
    // The event name does not say which sandwich was picked. Another one taken elsewhere leaves
    // this one without a holder, so it is ignored here.
    if (!s || s->is_queued_for_deletion() || !s->held_by) return;
    // A sandwich knocked away and picked up beyond the range stays the picnic's own: the Ref is
    // kept, so no refill starts until it is taken nearby or vanishes.
    if (glm::length(s->global_position() - global_position()) > TAKE_RANGE) return;
    engine::Node* holder = s->held_by.get();
    sandwich.reset();
    refill = def.refill_delay;
    laugh = TAKE_LAUGH;
    say(trf("Ha ha! You want it, %s? Okay, it's yours!", {actor_kit::pet_word(holder)}), 2.2f);
    const vec3 at = global_position();
    if (Game* game = Game::get()) game->play_sfx("boing", at, 1.5f);
    if (engine::Node* world = parent()) {
        Fx::burst(*world, global_transform().xform(vec3(-0.6f, 1.3f, 0.0f)),
                  {Color::hex("#ffd166"), Color::hex("#ff8fb8")}, 16, 3.0f);
        if (auto* pet = dynamic_cast<engine::Node3D*>(holder))
            Fx::float_text(*world, pet->global_position() + vec3(0.0f, 1.0f, 0.0f),
                           tr("snack time!"), Color::hex("#ffd166"));
    }
    // Everything above happens for each sandwich taken; the reward below is paid for the first
    // one.
    if (done) return;
    done = true;
    actor_kit::pay_event(def.name, def.bones, def.id);
}

void EventPicnic::on_bark(float, vec3, engine::Node*) {
    // Assigned, not added, so a bark during a take's longer laugh cuts it down to 0.6 s.
    laugh = BARK_LAUGH;
    say(tr("Hello to you too!"), 1.8f);
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::EventPicnic);
