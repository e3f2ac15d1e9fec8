/*
 * Fades a pet's motive levels a little on each physics step and refills them through gain(), the
 * common path for water, lying down, naps, need stations and game events. The physics step sets
 * the speed factor and decays first, then applies refills, and ends in either a nap step or the
 * check for falling asleep and the nag. Naps are shared with the play-dead component: this one
 * starts the flop, while getting up there may end the nap through end_nap(). The levels, telegraph
 * lines and icons sit in parallel lists matched by index, so they must be filled together.
 */
#include "game/components/needs.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/math.h"
#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/physics/bodies.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/fx.h"
#include "game/world/need_station.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;
using glm::vec3;

namespace {

// Defaults of the species' `needs` fields.
constexpr float DEFAULT_START = 80.0f;
// Added to 1 during zoomies: 1 + 1.5 makes the active motives fade 2.5 times as fast.
constexpr float DEFAULT_ZOOMIES_ACTIVITY = 1.5f;
constexpr float DEFAULT_WATER_REFILL = 25.0f;  // per s
constexpr float DEFAULT_LYING_REFILL = 3.0f;   // per s
constexpr float DEFAULT_NAP_REFILL = 18.0f;    // per s
constexpr float DEFAULT_NAP_SECONDS = 6.0f;
constexpr float DEFAULT_NAG_EVERY = 10.0f;  // s
constexpr float DEFAULT_MOOD_BELOW = 0.4f, DEFAULT_MOOD_MIN_MULT = 0.7f;
constexpr const char* DEFAULT_NAP_LINE = "all tuckered out...";
constexpr const char* DEFAULT_WAKE_LINE = "*yaaawn* ...ZOOMIES!";
// A mod's absurd values are kept within these.
constexpr double MAX_RATE = 1e6;
constexpr double MAX_NAP_SECONDS = 600.0, MIN_NAG_EVERY = 0.1, MAX_NAG_EVERY = 3600.0;

constexpr float LEVEL_MAX = 100.0f;
// PlayDead::spin_torso raises any factor below its own minimum of 0.8, so this gives the gentlest
// tumble.
constexpr float NAP_FLOP_SPIN = 0.3f;
constexpr float Z_ABOVE = 0.8f;  // m over the pet
constexpr float RESCUE_BURST_UP = 1.0f;

}  // namespace

Needs::Needs() : engine::Node("Needs") {}

Needs::~Needs() = default;

// Without a pet this returns a static empty record, so the reference stays valid and callers fall
// back to their defaults.
const Json& Needs::config() const {
    static const Json none = Json::object();
    const PetPawn* pet = pawn.get();
    return pet ? ej::object(pet->species(), "needs") : none;
}

void Needs::enter_tree() {
    pawn = dynamic_cast<PetPawn*>(parent());
    if (!pawn) return;
    if (Game* game = Game::get(); game && !event_connection_)
        event_connection_ = game->game_event.connect(
            this, [this](const std::string& name, const Json&) { on_event(name); });
    // A pet that leaves the tree and returns keeps its levels. The event connection is made above
    // this return because exit_tree drops it each time.
    if (!motives.empty()) return;  // set up once

    // The motives in the species' order, or the defaults when it names none.
    const Json& cfg = config();
    const Json& listed = ej::object(cfg, "motives");
    if (listed.empty()) {
        for (const DefaultMotive& d : DEFAULT_MOTIVES) {
            motives.push_back({d.motive, d.start});
            telegraphs_.emplace_back(d.telegraph);
            icons_.emplace_back();
        }
    } else {
        static const Json empty = Json::object();  // an entry that is no record
        for (const auto& [k, entry] : listed.items()) {
            const Json& rec = entry.is_object() ? entry : empty;
            motives.push_back({k, float(ej::clamped(rec, "start", DEFAULT_START, 0.0, LEVEL_MAX))});
            telegraphs_.push_back(ej::text(rec, "telegraph"));
            icons_.push_back(ej::text(rec, "icon"));
        }
    }
    // Levels never go below 0 when clamped, so a `wanting` of 0 or less means that no motive is
    // ever wanted.
    wanting = float(ej::clamped(cfg, "wanting", DEFAULT_WANTING, -1e9, 1e9));
    nap_motive = ej::text(cfg, "nap_motive", "snooze");
    water_motive = ej::text(cfg, "water_motive", "slurp");
}

void Needs::exit_tree() {
    if (Game* game = Game::get(); game && event_connection_)
        game->game_event.disconnect(event_connection_);
    // Zero marks "not connected", which lets enter_tree connect again.
    event_connection_ = 0;
}

// ---- motives ----

Needs::Motive* Needs::find(std::string_view k) {
    for (Motive& m : motives)
        if (m.name == k) return &m;
    return nullptr;
}

const Needs::Motive* Needs::find(std::string_view k) const {
    for (const Motive& m : motives)
        if (m.name == k) return &m;
    return nullptr;
}

bool Needs::has_motive(std::string_view k) const { return find(k) != nullptr; }

// The default for a missing motive is a full 100, so a pet without the nap motive never counts as
// out of energy and never falls asleep.
float Needs::level(std::string_view k, float missing) const {
    const Motive* m = find(k);
    return m ? m->level : missing;
}

void Needs::set_level(std::string_view k, float value) {
    if (Motive* m = find(k)) m->level = std::clamp(value, 0.0f, LEVEL_MAX);
}

// ---- what the mood and the HUD read ----

float Needs::tail_wag() const {
    // Also keeps the mean below from dividing by zero. The default starts 80, 80, 60 and 90 sum to
    // 310, a mean of 77.5 and a wag of 0.775.
    if (motives.empty()) return 1.0f;
    float sum = 0.0f;
    for (const Motive& m : motives) sum += m.level;
    return sum / float(motives.size()) / LEVEL_MAX;
}

std::string Needs::urgent() const {
    const Motive* best = nullptr;
    for (const Motive& m : motives)
        if (m.level < wanting && (!best || m.level < best->level)) best = &m;
    return best ? best->name : std::string();
}

std::string Needs::icon_for(std::string_view k) const {
    // Stops at the shorter list, since `motives` is public and could be changed without its icons.
    for (size_t i = 0; i < motives.size() && i < icons_.size(); ++i)
        if (motives[i].name == k) return icons_[i];
    return {};
}

float Needs::urgency(std::string_view k) const {
    // With wanting at 40, a level of 10 gives 0.75 and any level from 40 up gives 0. The floor of
    // 1 avoids dividing by zero or by a negative `wanting`.
    return engine::math::clamp01(1.0f - level(k) / std::max(wanting, 1.0f));
}

bool Needs::station_near(std::string_view k, float radius) const {
    const PetPawn* pet = pawn.get();
    if (!pet) return false;
    if (k == water_motive && pet->in_water > 0) return true;
    const engine::Node* world = pet->parent();
    if (!world) return false;
    const vec3 pos = pet->global_position();
    // Looks only at direct children of the pet's own parent; a station nested deeper is not found.
    for (const auto& child : world->children()) {
        auto* station = dynamic_cast<const NeedStation*>(child.get());
        if (!station || ej::num(station->adverts(), k, 0.0) <= 0.0) continue;
        if (glm::length(station->global_position() - pos) < radius) return true;
    }
    return false;
}

float Needs::mood_mult() const {
    const Json& speed = ej::object(config(), "mood_speed");
    if (speed.empty()) return 1.0f;
    const float below = float(ej::clamped(speed, "below", DEFAULT_MOOD_BELOW, -1e9, 1e9));
    const float min_mult = float(ej::clamped(speed, "min_mult", DEFAULT_MOOD_MIN_MULT, 0.0, 10.0));
    const float w = tail_wag();
    if (w >= below || below <= 0.0f) return 1.0f;
    // With the defaults, a wag of 0.2 is halfway to 0.4 and gives 0.85. A `min_mult` above 1 would
    // make a sad pet faster instead.
    return engine::math::lerp(min_mult, 1.0f, w / below);
}

// ---- refills ----

void Needs::gain(std::string_view k, float amount) {
    Motive* m = find(k);
    if (!m) return;
    // The level before the refill decides on a rescue. With wanting at 40, it must start under 20,
    // reach 40 and be given more than 5 points: 15 plus 25 counts, 25 plus 50 does not. Water at
    // 25 per second brings about 0.4 points in a 60 Hz step, so it never pays.
    const float before = m->level;
    m->level = std::clamp(before + amount, 0.0f, LEVEL_MAX);
    // A rescue: from very low to wanted no more, by one real refill.
    if (!(before < wanting * 0.5f && m->level >= wanting && amount > RESCUE_MIN_GAIN)) return;
    const std::string motive = m->name;  // the list may change under the events below
    PetPawn* pet = pawn.get();
    if (pet && pet->parent())
        Fx::burst(*pet->parent(), pet->global_position() + vec3(0, RESCUE_BURST_UP, 0),
                  {engine::colors::GOLD, Color::hex("#ff69b4"), Color::hex("#00ffff")}, 30, 5.0f,
                  0.08f, 1.2f);
    if (Game* game = Game::get()) {
        game->say(trf("So much better!  +%d bones", {RESCUE_BONES}), Color::hex("#ffd27a"));
        game->add_bones(RESCUE_BONES);
        game->emit_event("rescued:" + motive);
    }
}

void Needs::satisfy(const Json& adverts) {
    if (!adverts.is_object()) return;
    // Collected before any gain, because a rescue emits an event whose listeners might alter the
    // record being walked. Entries that are not numbers are skipped; negative ones drain the
    // motive.
    std::vector<std::pair<std::string, float>> refills;
    for (const auto& [k, v] : adverts.items())
        if (v.is_number()) refills.emplace_back(k, float(v.get<double>()));
    for (const auto& [k, points] : refills) gain(k, points);
}

void Needs::on_event(const std::string& name) {
    // Copied first: a gain may raise further events that read the same record.
    std::vector<std::pair<std::string, float>> gains;
    // The record is keyed by motive first and event name second, so one event can move several
    // motives, each by its own points.
    for (const auto& [k, entry] : ej::object(config(), "event_gains").items())
        if (const Json* points = entry.is_object() ? ej::find(entry, name) : nullptr;
            points && points->is_number())
            gains.emplace_back(k, float(points->get<double>()));
    for (const auto& [k, points] : gains) gain(k, points);
}

// ---- the physics step ----

bool Needs::flopped() const {
    // Asks for the ragdoll itself, so a flop from the button counts as well as one from a nap.
    const PetPawn* pet = pawn.get();
    auto* play_dead = pet ? pet->get_component_as<PlayDeadHooks>("play_dead") : nullptr;
    return play_dead && play_dead->ragdoll();
}

void Needs::physics_process(double dt_d) {
    PetPawn* pet = pawn.get();
    if (!pet) return;
    const float dt = float(dt_d);
    const Json& cfg = config();

    // The mood sets the pet's speed, locked or not.
    pet->mood_mult = mood_mult();
    // Runs before the refills and during naps too, so a refill in the same step works against the
    // fade.
    decay(dt);

    // Water quenches, lying down rests.
    if (pet->in_water > 0)
        gain(water_motive, float(ej::clamped(cfg, "water_refill_per_sec", DEFAULT_WATER_REFILL,
                                             -MAX_RATE, MAX_RATE)) *
                               dt);
    // A nap that ended elsewhere (play dead got the pet up and cleared it) ends with the wake
    // line all the same.
    if (asleep_ && (!napping || (nap_flopped_ && !flopped()))) wake(false);
    // Skipped during a nap, so the lying and nap rates never add up.
    if (flopped() && !napping)
        gain(nap_motive, float(ej::clamped(cfg, "lying_refill_per_sec", DEFAULT_LYING_REFILL,
                                           -MAX_RATE, MAX_RATE)) *
                             dt);

    // Asleep: the nap refills and counts down; nothing else goes on.
    if (napping) {
        nap_step(dt);
        return;
    }
    // Out of energy: the pet falls asleep where it stands.
    if (level(nap_motive) <= 0.0f && !pet->control_locked) fall_asleep();
    nag(dt);
}

void Needs::decay(float dt) {
    const Json& cfg = config();
    const float activity =
        pawn->zoomies ? 1.0f + float(ej::clamped(cfg, "zoomies_activity", DEFAULT_ZOOMIES_ACTIVITY,
                                                 -MAX_RATE, MAX_RATE))
                      : 1.0f;
    // A species' own `activity_motives` list replaces these two instead of adding to them; an
    // empty list means zoomies speed up nothing.
    std::vector<std::string> active = {nap_motive, water_motive};
    if (const Json* listed = ej::find(cfg, "activity_motives"); listed && listed->is_array())
        active = ej::texts(cfg, "activity_motives");
    const Json& rates = ej::object(cfg, "decay_per_min");
    for (Motive& m : motives) {
        float rate = float(ej::clamped(rates, m.name, DEFAULT_DECAY_PER_MIN, -MAX_RATE, MAX_RATE));
        if (std::find(active.begin(), active.end(), m.name) != active.end()) rate *= activity;
        // Rates are per minute and dt is in seconds. The default 3 takes 0.05 points a second, or
        // 0.125 during zoomies. A negative rate makes the motive rise.
        m.level = std::clamp(m.level - rate * dt / 60.0f, 0.0f, LEVEL_MAX);
    }
}

void Needs::nap_step(float dt) {
    // Used without a null check, as in the other step helpers: physics_process has already
    // returned if there is no pet.
    PetPawn& pet = *pawn;
    // Kept to spot a whole second passing: going from 5.01 to 4.99 changes the floor from 5 to 4.
    const float before = _nap_t;
    _nap_t -= dt;
    // At the default 18 points a second, a full 6 second nap brings about 108, enough to fill an
    // empty motive to the cap of 100.
    gain(nap_motive, float(ej::clamped(config(), "nap_refill_per_sec", DEFAULT_NAP_REFILL,
                                       -MAX_RATE, MAX_RATE)) *
                         dt);
    // Over when its time is up, or at a push of the stick in its last seconds.
    const bool stirred = pet.move_input() != glm::vec2(0.0f);
    if (_nap_t <= 0.0f || (_nap_t < NAP_WAKE_WINDOW && stirred)) {
        wake(true);
        return;
    }
    // A "z" floats up once a second.
    if (std::floor(before) != std::floor(_nap_t) && pet.parent()) {
        // A flopped pet's look lies with the torso, and PlayDead moves the pet there only when it
        // gets up, so the "z" rises from the torso if there is one.
        vec3 at = pet.global_position();
        auto* play_dead = pet.get_component_as<PlayDeadHooks>("play_dead");
        if (engine::RigidBody3D* torso = play_dead ? play_dead->ragdoll() : nullptr)
            at = torso->global_position();
        Fx::float_text(*pet.parent(), at + vec3(0, Z_ABOVE, 0), tr("z"), Color::hex("#c8d8ff"), 36);
    }
}

void Needs::fall_asleep() {
    PetPawn& pet = *pawn;
    const Json& cfg = config();
    // The nap state and its time are set before the flop, because the flop raises an event and its
    // listeners may ask about the nap.
    napping = true;
    asleep_ = true;
    _nap_t = float(ej::clamped(cfg, "nap_seconds", DEFAULT_NAP_SECONDS, 0.0, MAX_NAP_SECONDS));
    // The nap lies down as a ragdoll; a pet that cannot play dead naps where it stands.
    auto* play_dead = pet.get_component_as<PlayDeadHooks>("play_dead");
    if (play_dead) play_dead->flop(NAP_FLOP_SPIN);
    // Read after the flop, which can decline to happen. If this were true without a ragdoll, the
    // next physics step would take the pet for already up and end the nap.
    nap_flopped_ = play_dead && play_dead->ragdoll();
    pet.say(tr(ej::text(cfg, "nap_line", DEFAULT_NAP_LINE)), 1.8f);
    if (Game* game = Game::get()) game->emit_event("nap");
}

void Needs::wake(bool get_up) {
    PetPawn& pet = *pawn;
    // Cleared before recover(), which would otherwise call end_nap(), and so that the next step
    // does not say the wake line a second time.
    napping = false;
    asleep_ = false;
    nap_flopped_ = false;
    if (get_up) {
        auto* play_dead = pet.get_component_as<PlayDeadHooks>("play_dead");
        if (play_dead && play_dead->ragdoll()) play_dead->recover();
    }
    pet.say(tr(ej::text(config(), "wake_line", DEFAULT_WAKE_LINE)), 1.2f);
}

void Needs::nag(float dt) {
    // The timer stands still during a nap, as physics_process returns before reaching here. It
    // restarts even when nothing is wanted, so a need that drops just afterwards waits up to a
    // full interval for its line.
    nag_timer_ -= dt;
    if (nag_timer_ > 0.0f) return;
    nag_timer_ = float(ej::clamped(config(), "telegraph_every_sec", DEFAULT_NAG_EVERY,
                                   MIN_NAG_EVERY, MAX_NAG_EVERY));
    const std::string k = urgent();
    for (size_t i = 0; i < motives.size() && i < telegraphs_.size(); ++i)
        if (motives[i].name == k && !telegraphs_[i].empty()) pawn->say(tr(telegraphs_[i]), 1.5f);
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Needs);
