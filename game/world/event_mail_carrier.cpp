/*
 * A visitor who walks in, delivers and walks off again, unless a bark makes him drop his letters
 * and wait for pets to bring them back. `physics_process` drives it through the `state` string:
 * away, walk_in, deliver, walk_out and away again, with `on_bark` diverting walk_in or deliver to
 * scattered, which ends in walk_out. `_t` is one countdown shared by the states, so whoever enters
 * a timed state has to set it. This visit's letters sit in `_letters` until `tidy` moves them to
 * `_yard_letters`, which is kept to a limit. `setup` has to run first, as it reads the record and
 * builds the look.
 */
#include "game/world/event_mail_carrier.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/components/mouth_carry.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/actor_kit.h"
#include "game/world/fx.h"
#include "game/world/prop.h"
#include "game/world/speech_bubble.h"

namespace grivvy {

namespace ej = engine::json;
namespace em = engine::math;
using engine::Color;
using glm::vec3;

namespace {

constexpr const char* LETTER = "letter";
constexpr float ARRIVED = 0.1f;
constexpr float DELIVER_TIME = 3.0f, LEAVE_LINE_TIME = 1.8f, NUDGE_EVERY = 7.0f;
constexpr float NONE_LEFT_WAIT = 2.0f;
// Hops (the visual rises sin(hop x pi) x 0.35 m as hop runs down at 3 a second) and waddles.
constexpr float HOP_DECAY = 3.0f, HOP_HEIGHT = 0.35f;
// The period divides the clock inside the sine, so a full sway takes 2 pi x 120, about 754 ms. The
// angle is in radians.
constexpr float WADDLE_PERIOD_MS = 120.0f, WADDLE_ANGLE = 0.05f;
constexpr float BUBBLE_HEIGHT = 2.35f;
// A bark: how far it carries to the carrier, and where the letters leave from.
constexpr float BARK_REACH = 3.0f, BARK_REACH_PER_STRENGTH = 5.0f;
// Letter i starts at 1.2 + 0.1 x i m, so the fifth leaves from 1.6 m and they do not all start in
// one point.
constexpr float LETTER_FROM = 1.2f, LETTER_STACK = 0.1f;
constexpr float LAUNCH_SIDE = 0.8f, LAUNCH_UP = 1.2f;
constexpr float GUST_MIN = 0.8f, GUST_MAX = 1.6f, GUST_UP = 0.8f;
constexpr float HELP_LINE_DELAY = 1.0f;
constexpr float TIDY_NEAR = 8.0f;  // m: a pet this close keeps a letter from being tidied away
constexpr double MAX_DELAY = 1e6;  // s
constexpr int MAX_BONES = 1000000000;

engine::os::Random& rng() { return engine::os::global_random(); }
float rand_range(float lo, float hi) { return float(rng().randf_range(lo, hi)); }

void play(const char* sound, vec3 at, float pitch, float volume_db = 0.0f) {
    if (Game* game = Game::get()) game->play_sfx(sound, at, pitch, volume_db);
}

// A letter queued for deletion can still be reached through its reference, so the reference alone
// does not tell whether it counts.
bool live(const engine::Ref<Prop>& p) { return p && !p->is_queued_for_deletion(); }

Bite* bite_of(PetPawn* pet) { return pet ? pet->get_component_as<Bite>("bite") : nullptr; }

}  // namespace

// Each field's own default is passed as the fallback, so a key the record lacks leaves that field
// as the struct declares it.
MailCarrierConfig MailCarrierConfig::from(const Json& r) {
    MailCarrierConfig c;
    c.id = ej::text(r, "id", c.id);
    c.name = ej::text(r, "name", c.name);
    c.bones = ej::count(r, "bones", c.bones, 0, MAX_BONES);
    c.first_delay = float(ej::clamped(r, "first_delay", c.first_delay, 0.0, MAX_DELAY));
    c.repeat_delay = float(ej::clamped(r, "repeat_delay", c.repeat_delay, 0.0, MAX_DELAY));
    // A mod asking for millions of letters would stall the first bark.
    c.letters = ej::count(r, "letters", c.letters, 0, EventMailCarrier::MAX_LETTERS);
    return c;
}

EventMailCarrier::EventMailCarrier() : engine::Node3D("EventMailCarrier") {}

EventMailCarrier::~EventMailCarrier() = default;

// ---- set-up ----

void EventMailCarrier::setup(const Json& record) {
    def = MailCarrierConfig::from(record);
    set_name("Event_" + def.id);
    add_to_group("reactable");
    // A repeated `setup` takes the new record but keeps the figure already built.
    if (!visual) build_look();
    set_visible(false);
    _t = def.first_delay;
}

void EventMailCarrier::build_look() {
    namespace kit = actor_kit;
    auto* v = make_child<engine::Node3D>("Visual");
    kit::capsule(*v, 0.3f, 0.9f, {0.0f, 1.05f, 0.0f}, "#3d6fb0");
    kit::box(*v, {0.16f, 0.7f, 0.18f}, {-0.12f, 0.35f, 0.0f}, "#2a3f66");
    kit::box(*v, {0.16f, 0.7f, 0.18f}, {0.12f, 0.35f, 0.0f}, "#2a3f66");
    kit::sphere(*v, 0.2f, {0.0f, 1.68f, 0.0f}, "#c99a72");
    kit::box(*v, {0.36f, 0.08f, 0.42f}, {0.0f, 1.88f, -0.04f}, "#3d6fb0");
    kit::box(*v, {0.12f, 0.4f, 0.35f}, {0.3f, 0.95f, 0.05f}, "#8a5a2e");
    // Kept apart from the other parts because it is hidden when the letters fly or are delivered,
    // and shown again on the next arrival.
    bundle = kit::box(*v, {0.22f, 0.12f, 0.16f}, {-0.3f, 1.0f, -0.25f}, "#fdfaf0");
    visual = v;
    auto* b = make_child<SpeechBubble>("Bubble");
    b->set_position({0.0f, BUBBLE_HEIGHT, 0.0f});
    bubble = b;
}

void EventMailCarrier::enter_tree() {
    engine::Node3D::enter_tree();
    // The place he has on entering the tree is where each visit starts and ends, so he must be
    // positioned before that.
    _start = global_position();
}

void EventMailCarrier::say(const std::string& text, float seconds) {
    if (SpeechBubble* b = bubble.get()) b->say(text, seconds);
}

// ---- a visit ----

void EventMailCarrier::_arrive() {
    // Letters still listed from the last visit settle into the yard first.
    tidy();
    set_global_position(_start);
    set_visible(true);
    if (bundle) bundle->show();
    // Everything counted per visit starts over here. Clearing `paid` lets each visit pay once.
    returned = 0;
    waited = 0.0f;
    nudge = 0.0f;
    paid = false;
    state = "walk_in";
    if (Game* game = Game::get()) game->emit_event("event_start:" + def.id);
}

// Takes one step toward `p` in the horizontal plane and returns true once within 0.1 m, without
// moving in that call. His height stays as it is.
bool EventMailCarrier::walk_to(vec3 p, float dt) {
    vec3 at = global_position();
    vec3 to = p - at;
    to.y = 0.0f;
    const float d = glm::length(to);
    if (d < ARRIVED) return true;
    // The step is capped at the distance left, so he cannot overshoot and turn back and forth
    // around the target. The arrival test above also keeps `d` from being zero here.
    set_global_position(at + to / d * std::min(SPEED * dt, d));
    const float ms = float(tree() ? tree()->physics_time() * 1000.0 : 0.0);
    // Turns his front, local -z, along the walk: heading for +x gives a yaw of -pi/2.
    set_rotation({0.0f, std::atan2(-to.x, -to.z), 0.0f});
    if (visual) {
        const vec3 r = visual->rotation();
        visual->set_rotation({r.x, r.y, std::sin(ms / WADDLE_PERIOD_MS) * WADDLE_ANGLE});
    }
    return false;
}

void EventMailCarrier::leave(const std::string& line) {
    say(line, LEAVE_LINE_TIME);
    state = "walk_out";
}

// ---- barks and letters ----

void EventMailCarrier::on_bark(float strength, vec3 origin, engine::Node*) {
    // Once the letters are out, or he is leaving, further barks do nothing, so one visit cannot
    // scatter two loads.
    if (state != "walk_in" && state != "deliver") return;
    const vec3 at = global_position();
    // Strength 1 carries 8 m and strength 0.5 carries 5.5 m, height difference included.
    if (glm::length(origin - at) > BARK_REACH + BARK_REACH_PER_STRENGTH * strength) return;
    hop = 1.0f;
    say(tr("Eep!"), 1.5f);
    play("yelp", at, 1.5f, -2.0f);
    if (bundle) bundle->hide();
    scatter(origin);
    if (engine::Node* world = parent())
        Fx::burst(*world, at + vec3(0.0f, 1.2f, 0.0f),
                  {engine::colors::WHITE, Color::hex("#fdfaf0")}, 14, 3.0f, 0.06f);
    if (Game* game = Game::get()) game->emit_event("startled:" + def.id);
    // The line comes a second later, when he may be gone; the reference lets the callback find
    // that out, where a bare `this` could dangle.
    engine::Ref<EventMailCarrier> self(this);
    actor_kit::after(*this, HELP_LINE_DELAY, [self] {
        if (self) self->say(tr("My letters! Can you help?"), 2.5f);
    });
    state = "scattered";
    // Replaces whatever was left of the delivery pause. `waited` is still zero from the arrival,
    // so it measures from this moment.
    _t = WAIT_FOR_LETTERS;
}

void EventMailCarrier::scatter(vec3 origin) {
    engine::Node* world = parent();
    if (!world) return;
    const vec3 at = global_position();
    vec3 away = at - origin;
    away.y = 0.0f;
    // A bark from straight above or from his own spot has no horizontal direction, and normalising
    // a zero vector would give NaN; +z stands in.
    away = glm::length(away) > 1e-6f ? glm::normalize(away) : vec3(0.0f, 0.0f, 1.0f);
    for (int i = 0; i < def.letters; ++i) {
        const vec3 from = at + vec3(0.0f, LETTER_FROM + float(i) * LETTER_STACK, 0.0f);
        Prop* letter = Prop::spawn(*world, LETTER, from, rand_range(0.0f, em::TAU));
        // A velocity change, whatever the letter weighs.
        const float sx = rand_range(-LAUNCH_SIDE, LAUNCH_SIDE);
        const float sz = rand_range(-LAUNCH_SIDE, LAUNCH_SIDE);
        // With `away` at (0, 0, 1) the forward part lies between 0.2 and 1.8 times LAUNCH_SPEED,
        // and the upward part is 1.2 times it.
        const vec3 dv = (away + vec3(sx, LAUNCH_UP, sz)) * LAUNCH_SPEED;
        letter->apply_central_impulse(dv * letter->mass());
        _letters.emplace_back(letter);
    }
}

void EventMailCarrier::gusts() {
    // `wind` counts down in every state, not just this one, so the first gust can come on the
    // first scattered frame.
    if (wind > 0.0f) return;
    wind = rand_range(GUST_MIN, GUST_MAX);
    const float a = rand_range(0.0f, em::TAU);
    // One direction is drawn per gust and shared by all loose letters, so they drift together;
    // held and frozen ones are left alone.
    const vec3 dv = (vec3(std::cos(a), 0.0f, std::sin(a)) + vec3(0.0f, GUST_UP, 0.0f)) * GUST_SPEED;
    for (const engine::Ref<Prop>& letter : _letters)
        if (live(letter) && !letter->held_by && !letter->frozen())
            letter->apply_central_impulse(dv * letter->mass());
}

// Counts this visit's letters, those in a pet's mouth included, but not the older ones in the
// yard.
int EventMailCarrier::letters_left() const {
    return int(std::count_if(_letters.begin(), _letters.end(), live));
}

// Only the item held is checked, not which list it is in, so a letter from an earlier visit also
// earns thanks and can pay.
void EventMailCarrier::take_back() {
    const vec3 at = global_position();
    for (PetPawn* pet : actor_kit::pets(*tree())) {
        Bite* bite = bite_of(pet);
        if (!bite || bite->held_id() != LETTER) continue;
        if (glm::length(pet->global_position() - at) > RETURN_RADIUS) continue;
        // The pet hands it over; it leaves both lists and the yard.
        engine::RigidBody3D* body = bite->drop();
        // The lists let go of the letter before it is freed, so the count further down no longer
        // includes it.
        std::erase_if(_letters, [&](auto& l) { return !l || l.get() == body; });
        std::erase_if(_yard_letters, [&](auto& l) { return !l || l.get() == body; });
        if (body) body->queue_free();
        // Thanks.
        ++returned;
        // Half a hop starts at the top of the arc, sin(pi/2) = 1, and drops from 0.35 m in about
        // 0.17 s; the bark's full hop rises and falls in 0.33 s.
        hop = 0.5f;
        if (engine::Node* world = parent()) {
            Fx::burst(*world, at + vec3(0.0f, 1.6f, 0.0f),
                      {Color::hex("#ffd166"), Color::hex("#ff8fb8")}, 16, 3.0f);
            Fx::float_text(*world, at + vec3(0.0f, 2.2f, 0.0f),
                           trf("Thank you, %s!", {actor_kit::pet_word(pet)}),
                           Color::hex("#90ee90"));
        }
        play("boing", at, 1.3f);
        pet->say(tr("*wag wag*"), 1.0f);
        // The first letter of a visit pays.
        if (!paid) {
            paid = true;
            actor_kit::pay_event(def.name, def.bones, def.id);
        }
        say(trf("Thank you, %s!", {actor_kit::pet_word(pet)}), 2.0f);
        // With nothing left to fetch he stays at most 2 s more. Taking the minimum never lengthens
        // a wait that is already shorter or over.
        if (state == "scattered" && letters_left() == 0) _t = std::min(_t, NONE_LEFT_WAIT);
        return;  // one a frame
    }
}

// True while a pet anywhere holds a letter, or stands near a loose one of this visit. Older
// letters lying in the yard do not keep him.
bool EventMailCarrier::busy() const {
    for (PetPawn* pet : actor_kit::pets(*tree())) {
        if (Bite* bite = bite_of(pet); bite && bite->held_id() == LETTER) return true;
        for (const engine::Ref<Prop>& letter : _letters)
            if (live(letter) && !letter->held_by &&
                glm::length(letter->global_position() - pet->global_position()) <= PET_NEAR_LETTER)
                return true;
    }
    return false;
}

void EventMailCarrier::tidy() {
    // This visit's letters join the yard's; the gone ones drop out.
    for (engine::Ref<Prop>& letter : _letters)
        if (live(letter)) _yard_letters.push_back(letter);
    _letters.clear();
    // Has to come before the loop below, which uses each entry without checking it.
    std::erase_if(_yard_letters, [](const engine::Ref<Prop>& l) { return !live(l); });
    // Too many lying about: the oldest that nobody holds or stands near go.
    std::vector<PetPawn*> pets = tree() ? actor_kit::pets(*tree()) : std::vector<PetPawn*>{};
    // New letters are appended, so walking from the front removes the oldest first. Letters that
    // are held or near a pet are passed over, so the yard can stay above the limit until a later
    // call.
    for (auto it = _yard_letters.begin();
         it != _yard_letters.end() && int(_yard_letters.size()) > MAX_YARD_LETTERS;) {
        Prop* letter = it->get();
        const bool near = std::any_of(pets.begin(), pets.end(), [&](PetPawn* pet) {
            return glm::length(pet->global_position() - letter->global_position()) <= TIDY_NEAR;
        });
        if (letter->held_by || near) {
            ++it;
            continue;
        }
        letter->queue_free();
        it = _yard_letters.erase(it);
    }
}

// ---- every physics frame ----

void EventMailCarrier::physics_process(double dt_d) {
    const float dt = float(dt_d);
    // Runs on in every state, also below zero, which is why the tests ask for `<= 0` and not for
    // an exact moment.
    _t -= dt;
    wind -= dt;
    hop = std::max(hop - HOP_DECAY * dt, 0.0f);
    if (visual) {
        const vec3 p = visual->position();
        visual->set_position({p.x, std::sin(hop * em::PI) * HOP_HEIGHT, p.z});
    }
    if (state == "away") {
        if (_t <= 0.0f) _arrive();
    } else if (state == "walk_in") {
        if (walk_to(_porch, dt)) {
            state = "deliver";
            _t = DELIVER_TIME;
            say(tr("Mail's here!"), 1.5f);
        }
        // Letters are accepted on the way in too, so a pet can meet him with one from an earlier
        // visit.
        take_back();
    } else if (state == "deliver") {
        take_back();
        // The state is asked again because `take_back` has just run the thanks and the payout; if
        // it changed meanwhile, the farewell must not override it.
        if (state == "deliver" && _t <= 0.0f) {
            if (bundle) bundle->hide();
            play("pop", global_position(), 1.4f, -6.0f);
            leave(trf("Have a nice day, %s!",
                      {actor_kit::pet_word(actor_kit::nearest_pet(*tree(), global_position()))}));
        }
    } else if (state == "scattered") {
        gusts();
        take_back();
        waited += dt;
        if (_t <= 0.0f) {
            // After the first wait he stays on only while a pet is busy with a letter, and
            // MAX_WAIT, counted from the bark, ends even that.
            if (waited < MAX_WAIT && busy()) {
                // Zero since the arrival, so the first reminder comes at once and the next after 7
                // s of such waiting.
                nudge -= dt;
                if (nudge <= 0.0f) {
                    say(tr("I'll wait right here!"), 2.0f);
                    nudge = NUDGE_EVERY;
                }
            } else {
                leave(tr(returned == 0 ? "Oh well, they'll turn up!" : "Bye bye, little helper!"));
            }
        }
    } else if (state == "walk_out") {
        if (walk_to(_start, dt)) {
            // The letters still out pass to the yard now, so pets can keep them while he is away.
            tidy();
            set_visible(false);
            state = "away";
            // Set last, as the walk out has let the countdown run on. A delay of 0 brings him back
            // on the next physics frame.
            _t = def.repeat_delay;
        }
    }
}

}  // namespace grivvy

// Registers the class as a plug-in. The world accepts an event script only from game/world with a
// file name beginning with "event_", so renaming or moving it would cut it off.
GRIVVY_PLUGIN(grivvy::EventMailCarrier);
