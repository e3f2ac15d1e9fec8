/*
 * Plays the yard from start to end as one scripted coroutine, awaiting a fixed list of steps that
 * put player 1's pet somewhere, drive it through its components, let game time pass and report
 * checks and pictures to the Autotest. The steps share one live world, so order counts: the stick
 * bitten in one step is deposited two steps later, and the doghouse is finished from what that
 * deposit left. A missing subject throws through need(), which ends its own step as a failed check
 * while the run goes on. Pawn, props and components can vanish during a wait, so steps look them
 * up again afterwards, and event counts are mostly compared as a rise over a number noted
 * beforehand.
 */
#include "game/autotest/play_through.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/physics/bodies.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "game/autotest/autotest.h"
#include "game/components/bark.h"
#include "game/components/build_mode.h"
#include "game/components/dig.h"
#include "game/components/mouth_carry.h"
#include "game/components/needs.h"
#include "game/components/play_dead.h"
#include "game/components/pounce.h"
#include "game/components/sniff.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "game/world/gardener.h"
#include "game/world/ghost_blueprint.h"
#include "game/world/prop.h"
#include "game/world/squirrel.h"

namespace grivvy {

namespace ej = engine::json;
namespace fs = std::filesystem;
using engine::format;
using glm::vec2;
using glm::vec3;

namespace {

constexpr double STICK_AHEAD = 1.0;          // m the pet stands from what it bites
constexpr float CARRY_NEAR_MOUTH = 0.6f;     // m: a carried body stays this close
constexpr float SHOT_YAW_TURN = 1.1f;        // rad the camera swings for the carry picture
constexpr float TOPDOWN_PITCH = -1.15f;      // rad
constexpr float PLAY_PITCH = -0.32f;         // rad, the camera's usual pitch
constexpr float RAGDOLL_CEILING = 3.0f;      // m: a ragdoll above this was launched
constexpr float SWIM_ABOVE = 0.15f;          // m: a floating pet, not one on the pool floor
constexpr double SQUIRREL_BACK_WAIT = 15.0;  // s at most for a treed squirrel to come down
constexpr double POLL = 0.1;                 // s between two looks while waiting
// The food step sets the first level before the meal and wants more than the second after it, so a
// pass needs a gain of over 30.
constexpr float TUMMY_LOW = 10.0f, TUMMY_FED = 40.0f;
// The nap step starts from a level of 0 and wants more than this on waking.
constexpr float SNOOZE_RESTED = 50.0f;
constexpr float TOSS_FLIGHT = 3.0f;  // m a tossed ball must fly
constexpr float HEAVY_MASS = 20.0f;  // kg, past any pet's drag limit
constexpr float STEAL_GAP = 0.9f;    // m in front of the gardener

// These come in pairs for _place(): where the pet is put, then the point it is made to look at.
constexpr vec3 TOWER_FRONT{-8.0f, 0.0f, 11.0f}, TOWER{-8.0f, 0.0f, 7.0f};
constexpr vec3 FLOP_AT{0.0f, 1.0f, -9.5f}, FLOP_LOOK{0.0f, 1.0f, -6.0f};
// Up at 2 and along +z at 6, the way from FLOP_AT to FLOP_LOOK, so the pet is flung forwards at
// about 6.3 m/s.
constexpr vec3 FLOP_VELOCITY{0.0f, 2.0f, 6.0f};
constexpr vec3 POOL_DROP{7.0f, 2.5f, 4.0f}, POOL_LOOK{7.0f, 0.0f, 0.0f};
// The buddy stands 1.5 m from the pet, on the line to the origin the pet is made to look at, so
// the bark goes its way.
constexpr vec3 COOP_AT{0.0f, 0.2f, 3.0f}, BUDDY_AT{0.0f, 0.3f, 1.5f};
constexpr vec3 BUILD_AT{10.0f, 0.2f, -1.0f}, BUILD_LOOK{10.0f, 0.2f, -6.0f};
constexpr vec3 NAP_AT{0.0f, 0.2f, 2.0f}, NAP_LOOK{0.0f, 0.2f, -2.0f};
constexpr vec3 LAWN_AT{-3.0f, 0.2f, 9.0f}, LAWN_LOOK{3.0f, 0.2f, 9.0f};
constexpr vec3 CAT_AT{-3.0f, 0.3f, 11.0f};

/// The missing subject ends its step.
template <class T>
T& need(T* subject, std::string_view what) {
    // Throwing lets a step read as a straight line without null branches; step() and step_now()
    // catch it and put the text into the failed check. Callers may use the returned reference at
    // once, but not across a wait.
    if (!subject) throw std::runtime_error("missing " + std::string(what));
    return *subject;
}

// Height is left out, so a fall or a jump does not count as ground covered: (0, 5, 0) and (3, 0,
// 4) are 5 m apart.
float flat_distance(vec3 a, vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Puts the counts on one line of JSON for a check's detail text, so a failed deposit shows what
// the site still wants.
std::string counts_text(const GhostBlueprint::Counts& counts) {
    Json record = Json::object();
    for (const auto& [item, left] : counts) record[item] = left;
    return ej::dump_compact(record);
}

// Returns string literals, so the pointer stays valid for as long as the caller likes; a mode
// other than carry or drag reads "none".
const char* mode_name(Bite::Mode mode) {
    switch (mode) {
        case Bite::Mode::Carry:
            return "carry";
        case Bite::Mode::Drag:
            return "drag";
        default:
            return "none";
    }
}

/// Turns the pet in place to face along `dir` (the camera stays).
void turn_to(PetPawn& pet, vec3 dir) {
    // A yaw of 0 faces -z, hence both signs: dir (1, 0, 0) gives atan2(-1, 0), a quarter turn to
    // -pi/2. The length and the height of dir do not matter.
    vec3 rot = pet.rotation();
    rot.y = std::atan2(-dir.x, -dir.z);
    pet.set_rotation(rot);
}

}  // namespace

PlayThrough::PlayThrough(Autotest& t) : t_(t) {}

// ---- the run ----

engine::Task<> PlayThrough::run() {
    // Comes first because the pet may still be falling, and the later steps measure from a pet
    // that stands.
    co_await step("land", &PlayThrough::land);
    co_await step("walk and zoomies", &PlayThrough::walk_and_zoomies);
    co_await step("double jump", &PlayThrough::double_jump);
    // The stick bitten here has to stay in the mouth through the sniff step, since the delivery
    // step deposits that same stick. A step put between them must not empty the mouth.
    co_await step("carry a stick", &PlayThrough::carry_stick);
    co_await step("sniff", &PlayThrough::sniff);
    co_await step("deliver to the doghouse site", &PlayThrough::deliver_stick);
    co_await step("drag a plank", &PlayThrough::drag_plank);
    // Has to run before the co-op step, which barks at full strength too: the check in here wants
    // exactly one big_bark since the run began.
    co_await step("full woof", &PlayThrough::full_woof);
    co_await step("pounce", &PlayThrough::pounce);
    co_await step("flop", &PlayThrough::flop);
    co_await step("dig", &PlayThrough::dig);
    co_await step("pool", &PlayThrough::pool);
    co_await step("squirrel", &PlayThrough::squirrel);
    co_await step("co-op woof", &PlayThrough::coop_woof);
    co_await step("build and demolish", &PlayThrough::build_and_demolish);
    co_await step("food bowl", &PlayThrough::food_bowl);
    co_await step("nap", &PlayThrough::nap);
    // Depends on the delivery step having put one stick in, as it brings just the remainder.
    co_await step("finish the doghouse", &PlayThrough::finish_doghouse);
    co_await step("toss", &PlayThrough::toss);
    co_await step("steal the sausage", &PlayThrough::steal_sausage);
    co_await step("too heavy", &PlayThrough::too_heavy);
    // Wishes, the mod pack and the old save take no time: one frame.
    step_now("wishes", &PlayThrough::wishes);
    step_now("mod pack", &PlayThrough::mod_pack);
    step_now("old save", &PlayThrough::old_save);
    co_await step("cat", &PlayThrough::cat);
}

// Awaits one step and turns an exception into a failed check, so the steps after it still run. The
// name is a view kept across the waits; the string literals passed by run() outlive them.
engine::Task<> PlayThrough::step(std::string_view name, engine::Task<> (PlayThrough::*body)()) {
    std::string error;
    try {
        co_await (this->*body)();
    } catch (const std::exception& e) {
        // The text is copied because the exception is gone once the handler ends, and the check is
        // made after it. An empty string stands for no error, which need() cannot produce, as its
        // messages start with "missing".
        error = e.what();
    }
    // The pet is let go of whatever the step left it steering.
    if (PetPawn* p = t_.pawn.get()) p->bot_input = vec2(0.0f), p->bot_zoomies = false;
    // A step that ends normally adds no check here; its own checks speak for it.
    if (!error.empty()) t_._check(format("play-through: %s ran to its end", {name}), false, error);
}

// The plain counterpart of step() for bodies that never wait. It leaves the pet's input alone, as
// none of these three bodies steers.
void PlayThrough::step_now(std::string_view name, void (PlayThrough::*body)()) {
    try {
        (this->*body)();
    } catch (const std::exception& e) {
        t_._check(format("play-through: %s ran to its end", {name}), false, e.what());
    }
}

// Looked up at each call, so steps call it again after a wait instead of holding a reference to a
// pet that may be gone by then.
PetPawn& PlayThrough::pet() const { return need(t_.pawn.get(), "player 1's pet"); }

Backyard& PlayThrough::world() const { return need(t_.world.get(), "the world"); }

Game& PlayThrough::game() { return need(Game::get(), "the game"); }

// Holds the stick for the given time, then centres it. The pet is fetched a second time after the
// wait; if it is gone, the throw ends the step that was steering.
engine::Task<> PlayThrough::steer(vec2 stick, double seconds) {
    pet().bot_input = stick;
    co_await t_._wait(seconds);
    pet().bot_input = vec2(0.0f);
}

void PlayThrough::drop_held() {
    // Harmless with an empty mouth or without a bite component, so a step can call it first
    // without knowing what the one before left held.
    if (Bite* bite = pet().get_component_as<Bite>("bite"); bite && bite->is_carrying())
        bite->drop();
}

// ---- the pet's moves ----

engine::Task<> PlayThrough::land() {
    // One second to fall and settle before the floor check.
    co_await t_._wait(1.0);
    co_await t_._shot("01_start");
    PetPawn& p = pet();
    t_._check("pawn lands on ground", p.is_on_floor(), format("y=%.2f", {p.global_position().y}));
}

engine::Task<> PlayThrough::walk_and_zoomies() {
    const vec3 start = pet().global_position();
    // Both legs last one second, so the metres covered can be printed as m/s. The second leg
    // starts where the first ended, with the stick still held and zoomies added.
    pet().bot_input = vec2(0.0f, -1.0f);
    co_await t_._wait(1.0);
    const vec3 walked_to = pet().global_position();
    const float walked = flat_distance(start, walked_to);
    pet().bot_zoomies = true;
    co_await t_._wait(1.0);
    const float zoomed = flat_distance(walked_to, pet().global_position());
    co_await t_._shot("02_zoomies");
    pet().bot_input = vec2(0.0f);
    pet().bot_zoomies = false;
    t_._check("walks", walked > 3.0f, format("%.1fm/s", {walked}));
    // The bar moves with the walk just measured: 4.0 m walked asks for more than 6.0 m of zoomies,
    // whatever speed the pet is tuned to.
    t_._check("zoomies faster than walk", zoomed > 1.5f * walked, format("%.1fm/s", {zoomed}));
    co_await t_._wait(1.2);
}

engine::Task<> PlayThrough::double_jump() {
    const float before = pet().global_position().y;
    // The second jump comes 0.25 s after the first, while the pet is still in the air. Height is
    // read 0.2 s after that, at a fixed moment and not at the peak, so changing either wait shifts
    // the result.
    pet()._try_jump(false);
    co_await t_._wait(0.25);
    pet()._try_jump(false);
    co_await t_._wait(0.2);
    const float dy = pet().global_position().y - before;
    t_._check("double jump gains height", dy > 1.2f, format("dy=%.2f", {dy}));
    // Leaves time to come down before the next step places the pet.
    co_await t_._wait(1.5);
}

engine::Task<> PlayThrough::carry_stick() {
    engine::Ref<Prop> stick = t_._nearest_prop("stick");
    // The position is copied before the pet is placed, because the stick may be nudged while the
    // pet settles beside it.
    const vec3 at = need(stick.get(), "a free stick").global_position();
    t_._place(at + vec3(0.0f, 0.0f, STICK_AHEAD), at);
    co_await t_._wait(0.3);
    Bite& bite = need(pet().get_component_as<Bite>("bite"), "the bite component");
    bite.try_bite();
    t_._check("carries a stick", bite.held_id() == "stick");

    co_await steer({0.4f, -0.6f}, 0.8);
    // Fetched again rather than reusing the reference from before the run, which may not have
    // outlived the wait.
    Bite& still = need(pet().get_component_as<Bite>("bite"), "the bite component");
    engine::RigidBody3D* held = still.held.get();
    engine::Node3D* mouth = pet().mouth.get();
    // The held id alone would still pass if the body had come loose and lagged behind, so the
    // distance from the mouth is tested too.
    const bool near_mouth =
        held && mouth &&
        glm::length(held->global_position() - mouth->global_position()) < CARRY_NEAR_MOUTH;
    t_._check("stick stays in mouth while running", still.held_id() == "stick" && near_mouth);

    // Swings the camera about 63 degrees off the pet's heading so the stick shows from the side.
    // The pet has just been steered, so its rotation is read now and not taken from before.
    pet().cam_yaw = pet().rotation().y + SHOT_YAW_TURN;
    co_await t_._wait(0.4);
    co_await t_._shot("03_carry_stick");
    pet().cam_yaw = pet().rotation().y;
    pet().cam_pitch = TOPDOWN_PITCH;
    co_await t_._wait(0.4);
    co_await t_._shot("03b_carry_topdown");
    // Yaw was set back above and pitch is set back here, so the later pictures use the usual view.
    pet().cam_pitch = PLAY_PITCH;
}

engine::Task<> PlayThrough::sniff() {
    need(pet().get_component_as<Sniff>("sniff"), "the sniff component").set_active(true);
    co_await t_._wait(0.6);
    co_await t_._shot("04_sniff_mode");
    t_._check("sniff learns stick smell", game().smells.contains("stick"));
    // Switched off again so that the steps after this one do not run in sniff mode.
    need(pet().get_component_as<Sniff>("sniff"), "the sniff component").set_active(false);
}

engine::Task<> PlayThrough::deliver_stick() {
    // Found by node name, then cast: a node of another type gives null and ends the step just as a
    // missing one would. finish_doghouse() looks for the same name.
    auto* found = dynamic_cast<GhostBlueprint*>(world().find_child("Blueprint_stick_doghouse"));
    engine::Ref<GhostBlueprint> site = &need(found, "Blueprint_stick_doghouse");
    const vec3 at = site->global_position();
    // Three metres off on the +z side and facing the site, so the forward stick below walks the
    // pet into it.
    t_._place(at + vec3(0.0f, 0.2f, 3.0f), at);
    co_await t_._wait(0.2);
    // Walking at the site: the bite's automatic deposit takes the carried stick.
    co_await steer({0.0f, -1.0f}, 0.6);
    GhostBlueprint& s = need(site.get(), "Blueprint_stick_doghouse");
    // Exactly three sticks must be left after this one deposit. finish_doghouse() brings three, so
    // a change to the blueprint's stick count has to be followed in both places.
    t_._check("auto-deposit into blueprint", s.remaining_of("stick") == 3,
              "remaining=" + counts_text(s.remaining));
    co_await t_._shot("05_blueprint");
}

engine::Task<> PlayThrough::drag_plank() {
    engine::Ref<Prop> plank = t_._nearest_prop("plank");
    const vec3 at = need(plank.get(), "a free plank").global_position();
    // The pet stands on the plank's +x side, so pulling along +x below takes the plank away from
    // where it lay.
    t_._place(at + vec3(1.0f, 0.0f, 0.0f), at);
    co_await t_._wait(0.3);
    Bite& bite = need(pet().get_component_as<Bite>("bite"), "the bite component");
    bite.try_bite();
    t_._check("drags heavy plank", bite.mode == Bite::Mode::Drag);

    const vec3 from = need(plank.get(), "the plank").global_position();
    // After the bite the pet faces the plank; this turns it away so that it drags the plank behind
    // it.
    turn_to(pet(), {1.0f, 0.0f, 0.0f});
    co_await steer({1.0f, 0.0f}, 1.2);
    // A plank freed during the drag gives -1, which fails the check and shows in its text as a
    // length no real drag can have.
    const float moved = plank ? glm::length(plank->global_position() - from) : -1.0f;
    t_._check("plank moved by dragging", plank && moved > 1.0f, format("%.2fm", {moved}));
    // Lets go here so the plank does not hang on the pet in the steps that follow.
    if (Bite* b = pet().get_component_as<Bite>("bite")) b->drop();
    co_await t_._shot("06_drag");
}

engine::Task<> PlayThrough::full_woof() {
    engine::Ref<Gardener> gardener =
        &need(dynamic_cast<Gardener*>(world().find_child("Gardener")), "Gardener");
    const vec3 at = gardener->global_position();
    t_._place(at + vec3(0.0f, 0.0f, 2.5f), at);
    co_await t_._wait(0.3);
    need(pet().get_component_as<Bark>("bark"), "the bark component").bark(1.0f);
    co_await t_._wait(0.1);
    // Compared with 1 and not with a rise, so it also fails if something earlier in the run set
    // off a big bark.
    t_._check("full woof fires big_bark", t_.event_count("big_bark") == 1);
    // Copied as a string, so the check and its detail text show the same moment.
    const std::string state = need(gardener.get(), "Gardener").state;
    t_._check("gardener startles", state == "startled", state);
    co_await t_._shot("07_woof");
    co_await t_._wait(1.0);
}

engine::Task<> PlayThrough::pounce() {
    t_._place(TOWER_FRONT, TOWER);
    co_await t_._wait(0.3);
    // Noted first because earlier steps may have knocked things over; just the rise belongs to
    // this pounce.
    const int knocked = t_.event_count("knocked");
    need(pet().get_component_as<Pounce>("pounce"), "the pounce component").pounce(1.0f);
    co_await t_._wait(0.25);
    co_await t_._shot("08_pounce");
    // With the wait before the picture, the boxes get 1.75 s to topple before they are counted.
    co_await t_._wait(1.5);
    const int rise = t_.event_count("knocked") - knocked;
    t_._check("pounce knocks boxes over", rise >= 3, format("knocked=%d", {rise}));
}

engine::Task<> PlayThrough::flop() {
    t_._place(FLOP_AT, FLOP_LOOK);
    pet().velocity = FLOP_VELOCITY;
    // A short moment of flight, so that the flop starts from a moving pet, which is the case the
    // ceiling check is about.
    co_await t_._wait(0.05);
    need(pet().get_component_as<PlayDead>("play_dead"), "the play-dead component").flop();
    co_await t_._wait(0.3);
    co_await t_._shot("09_flop");
    // The highest the ragdoll gets: a pet that never became one proves nothing.
    bool seen = false;
    // Starts below any real height, so the first look at a ragdoll replaces it. It would pass the
    // ceiling test by itself, which is why the check also asks for seen.
    float max_y = -1e9f;
    // Twenty looks 0.05 s apart cover one second. The component and its ragdoll are fetched at
    // each look, since the pet may get up by itself; a look without a ragdoll leaves the maximum
    // as it was.
    for (int i = 0; i < 20; ++i) {
        co_await t_._wait(0.05);
        auto* play_dead = pet().get_component_as<PlayDead>("play_dead");
        if (engine::RigidBody3D* torso = play_dead ? play_dead->ragdoll() : nullptr) {
            seen = true;
            max_y = std::max(max_y, torso->global_position().y);
        }
    }
    t_._check("ragdoll stays grounded (no orbit launch)", seen && max_y < RAGDOLL_CEILING,
              seen ? format("max_y=%.2f", {max_y}) : std::string("no ragdoll"));
    need(pet().get_component_as<PlayDead>("play_dead"), "the play-dead component").recover();
    co_await t_._wait(0.5);
    // Both are needed: control given back in mid-air, or a pet on the floor that still cannot
    // move, is no recovery.
    t_._check("recovers from play dead", !pet().control_locked && pet().is_on_floor());
}

engine::Task<> PlayThrough::dig() {
    engine::SceneTree& tree = need(t_.tree(), "the scene tree");
    // A node of another type casts to null, and need() then ends the step.
    auto* spot = dynamic_cast<engine::Node3D*>(tree.first_node_in_group("dig_spot"));
    const vec3 at = need(spot, "a dig spot").global_position();
    // Used for the detail text alone; the check goes by the event, so the size of the treasure can
    // change freely.
    const int bones = game().bones;
    t_._place(at + vec3(0.0f, 0.1f, 0.6f), at);
    co_await t_._wait(0.3);
    need(pet().get_component_as<Dig>("dig"), "the dig component").start();
    co_await t_._wait(1.0);
    t_._check("dig spot yields treasure", t_.event_count("dug_treasure") == 1,
              format("bones %d->%d", {bones, game().bones}));
    co_await t_._shot("10_dig");
}

engine::Task<> PlayThrough::pool() {
    t_._place(POOL_DROP, POOL_LOOK);
    pet().velocity = vec3(0.0f, -3.0f, 0.0f);
    co_await t_._wait(1.0);
    t_._check("pool splash", t_.event_count("splash") >= 1);
    // Floating, not standing on the pool's floor.
    const float y = pet().global_position().y;
    // Both halves count: at y=0.30 in the water the pet passes, while at y=0.10 it fails although
    // it is still in the water.
    t_._check("pawn swims (in water, not sunk)", pet().in_water > 0 && y > SWIM_ABOVE,
              format("y=%.2f", {y}));
    co_await t_._shot("11_swim");
}

engine::Task<> PlayThrough::squirrel() {
    engine::Ref<Squirrel> squirrel =
        &need(dynamic_cast<Squirrel*>(world().find_child("Squirrel")), "Squirrel");
    // Only a treeing of this step counts, and a squirrel still up a tree cannot flee again.
    const int treed = t_.event_count("treed_squirrel");
    // About 150 looks at most. Running out of time is no failure here: the step goes on, and the
    // check below decides. The squirrel is looked up anew at each look, so one that is freed ends
    // the step.
    for (double waited = 0.0; waited < SQUIRREL_BACK_WAIT; waited += POLL) {
        if (need(squirrel.get(), "Squirrel").state == "wander") break;
        co_await t_._wait(POLL);
    }
    // Read after the wait, as the squirrel has been moving about in the meantime.
    const vec3 at = need(squirrel.get(), "Squirrel").global_position();
    t_._place(at + vec3(0.0f, 0.2f, 2.0f), at);
    co_await t_._wait(3.0);
    t_._check("squirrel flees up a tree", t_.event_count("treed_squirrel") > treed,
              need(squirrel.get(), "Squirrel").state);
    co_await t_._shot("11b_squirrel");
}

engine::Task<> PlayThrough::coop_woof() {
    Backyard& w = world();
    engine::Ref<PetPawn> buddy;
    for (const engine::Ref<PetPawn>& other : w.pawns)
        if (other && other.get() != t_.pawn.get()) {
            // The first pawn that is not player 1's will do, so a third player changes nothing.
            buddy = other;
            break;
        }
    // Only with a second player joined from the command line.
    if (!buddy) co_return;
    t_._place(COOP_AT, vec3(0.0f));
    buddy->set_global_position(BUDDY_AT);
    buddy->velocity = vec3(0.0f);
    co_await t_._wait(0.6);
    need(pet().get_component_as<Bark>("bark"), "the bark component").bark(1.0f);
    co_await t_._wait(0.4);
    t_._check("co-op: full woof flops the buddy",
              bool(need(buddy.get(), "the buddy").control_locked));
    co_await t_._shot("11c_coop_woof");
    // The buddy is put back on its feet, since no later step would do it.
    if (auto* play_dead = need(buddy.get(), "the buddy").get_component_as<PlayDead>("play_dead"))
        play_dead->recover();
}

// ---- building ----

engine::Task<> PlayThrough::build_and_demolish() {
    // Done before build mode opens, because the step needs ball_pile among the unlocked
    // blueprints.
    game().discover_smell("ball");
    t_._place(BUILD_AT, BUILD_LOOK);
    co_await t_._wait(0.3);
    need(pet().get_component_as<BuildMode>("build"), "the build component").set_active(true);
    co_await t_._wait(0.2);
    {
        // The inner block ends before the next wait, so neither this reference nor the list of
        // record pointers is carried across it.
        BuildMode& build = need(pet().get_component_as<BuildMode>("build"), "the build component");
        const std::vector<const Json*> open = build._unlocked();
        auto it = std::find_if(open.begin(), open.end(), [](const Json* bp) {
            return bp && ej::text(*bp, "id") == "ball_pile";
        });
        // Without this stop the index would become the size of the list, one past its last entry.
        if (it == open.end()) throw std::runtime_error("missing ball_pile in build mode");
        // The index is a position in the list _unlocked() just returned, not in the whole
        // registry, so it holds as long as nothing is unlocked in between.
        build._index = static_cast<int>(it - open.begin());
    }
    co_await t_._wait(0.2);
    co_await t_._shot("11d_build_ghost");
    const size_t placed_before = game().placed.size();
    const Json& ball_pile =
        need(need(Registry::get(), "the registry").blueprints.find("ball_pile"), "ball_pile");
    need(pet().get_component_as<BuildMode>("build"), "the build component")._place(ball_pile);
    co_await t_._wait(0.2);
    // Placing has two results to keep: one more entry in the game's list, and build mode left by
    // itself.
    t_._check("build mode places a blueprint",
              game().placed.size() == placed_before + 1 && !pet().build_mode);

    // The newest placed site gives back what went in.
    engine::Ref<GhostBlueprint> site;
    // The loop runs to the end and keeps the last match, so the newest site is found as long as
    // the group lists its nodes in the order they joined. The doghouse site lacks the "Placed_"
    // prefix and is passed over.
    for (engine::Node* n : need(t_.tree(), "the scene tree").nodes_in_group("build_site"))
        if (n->name().starts_with("Placed_"))
            if (auto* s = dynamic_cast<GhostBlueprint*>(n)) site = s;
    const vec3 at = need(site.get(), "the placed site").global_position();
    // Taken before the spawn, so the expected end is one more. With 4 balls: 5 after the spawn, 4
    // once the site has taken one, 5 after the refund.
    const int balls_before = t_._count("ball");
    Prop& ball = need(Prop::spawn(world(), "ball", at + vec3(0.0f, 1.0f, 0.0f)), "a ball");
    site->deposit(ball);
    co_await t_._wait(0.1);
    need(site.get(), "the placed site").demolish();
    co_await t_._wait(0.2);
    // Counted once the refund has spawned.
    const int balls_after = t_._count("ball");
    t_._check("demolish refunds deposited items",
              balls_after == balls_before + 1 && game().placed.size() == placed_before,
              format("balls %d->%d", {balls_before, balls_after}));
}

// ---- needs ----

engine::Task<> PlayThrough::food_bowl() {
    need(pet().get_component_as<Needs>("needs"), "the needs component")
        .set_level("tummy", TUMMY_LOW);
    auto* found = dynamic_cast<engine::Node3D*>(world().find_child("FoodBowl"));
    const vec3 at = need(found, "FoodBowl").global_position();
    // The rescue is counted as a rise, so a bonus paid earlier does not matter, but two bonuses
    // for one meal fail.
    const int rescued = t_.event_count("rescued:tummy");
    t_._place(at + vec3(0.0f, 0.1f, 1.0f), at);
    co_await t_._wait(0.4);
    need(pet().get_component_as<Bite>("bite"), "the bite component").try_bite();
    // Read straight after the bite with no wait between, so the meal has to take effect within
    // try_bite().
    const float tummy =
        need(pet().get_component_as<Needs>("needs"), "the needs component").level("tummy");
    const int rise = t_.event_count("rescued:tummy") - rescued;
    t_._check("food bowl refills tummy (rescue bonus)", tummy > TUMMY_FED && rise == 1,
              format("tummy=%d rescued:tummy +%d", {static_cast<int>(tummy), rise}));
    co_await t_._shot("11e_bowl");
}

engine::Task<> PlayThrough::nap() {
    t_._place(NAP_AT, NAP_LOOK);
    need(pet().get_component_as<Needs>("needs"), "the needs component").set_level("snooze", 0.0f);
    // The level is merely set above; the component notices it and starts the nap during this wait.
    co_await t_._wait(0.5);
    {
        Needs& needs = need(pet().get_component_as<Needs>("needs"), "the needs component");
        t_._check("snooze 0 = tuckered-out nap", needs.napping && bool(pet().control_locked));
    }
    co_await t_._shot("11f_nap");
    // With the waits before it, the pet has at least 7 s from empty to awake. A longer nap needs a
    // longer wait here.
    co_await t_._wait(6.5);
    // A new reference, as the one in the block above must not be used after the wait.
    Needs& needs = need(pet().get_component_as<Needs>("needs"), "the needs component");
    const float snooze = needs.level("snooze");
    t_._check("wakes up refreshed",
              !needs.napping && !pet().control_locked && snooze > SNOOZE_RESTED,
              format("snooze=%d", {static_cast<int>(snooze)}));
}

// ---- the doghouse, tossing, the sausage, the crate ----

engine::Task<> PlayThrough::finish_doghouse() {
    auto* found = dynamic_cast<GhostBlueprint*>(world().find_child("Blueprint_stick_doghouse"));
    engine::Ref<GhostBlueprint> site = &need(found, "Blueprint_stick_doghouse");
    const vec3 at = site->global_position();
    // Exactly what the site still wants after the delivered stick: three sticks and two planks. If
    // that delivery failed, the site stays one stick short and this step fails with it.
    for (const char* item : {"stick", "stick", "stick", "plank", "plank"}) {
        Prop& prop = need(Prop::spawn(world(), item, at + vec3(0.0f, 2.0f, 0.0f)), item);
        // Completing the site frees it: the rest have nowhere to go.
        if (GhostBlueprint* s = site.get(); s && !s->is_queued_for_deletion()) s->deposit(prop);
    }
    co_await t_._wait(0.5);
    t_._check("doghouse built", game().built.contains("stick_doghouse"));
    t_._place(at + vec3(2.5f, 0.2f, 3.5f), at);
    co_await t_._wait(0.6);
    co_await t_._shot("12_doghouse");
}

engine::Task<> PlayThrough::toss() {
    // A full mouth would keep the bite below from taking the ball.
    drop_held();
    // The pet looks along +x here, which is why the check at the end can test for forward flight
    // with x alone.
    t_._place(LAWN_AT, LAWN_LOOK);
    co_await t_._wait(0.3);
    const vec3 mouth = need(pet().mouth.get(), "the pet's mouth").global_position();
    // Spawned 0.3 m in front of the mouth and bitten 0.05 s later, before it has dropped far.
    engine::Ref<Prop> ball =
        &need(Prop::spawn(world(), "ball", mouth + pet().forward() * 0.3f), "a ball");
    co_await t_._wait(0.05);
    Bite& bite = need(pet().get_component_as<Bite>("bite"), "the bite component");
    bite.try_bite();
    // Compares the bodies and not the ids, so biting some other ball does not pass.
    t_._check("toss: carries a ball",
              ball && bite.held.get() == ball.get() && bite.mode == Bite::Mode::Carry,
              "held=" + bite.held_id());
    const int tossed = t_.event_count("tossed:ball");
    const vec3 from = pet().global_position();
    bite.toss();
    // Checked with no wait after toss(), so the event has to be sent within the call itself.
    t_._check("toss: fires tossed:ball", t_.event_count("tossed:ball") == tossed + 1);
    co_await t_._wait(0.9);
    Bite& after = need(pet().get_component_as<Bite>("bite"), "the bite component");
    const vec3 to = need(ball.get(), "the tossed ball").global_position();
    const float flown = flat_distance(from, to);
    // Distance alone would accept a ball that flew backwards, so x must have grown too, and the
    // mouth must be empty.
    t_._check("toss: ball flies forward > 3 m",
              !after.is_carrying() && flown > TOSS_FLIGHT && to.x - from.x > 0.0f,
              format("%.1fm", {flown}));
}

engine::Task<> PlayThrough::steal_sausage() {
    drop_held();
    engine::Ref<Gardener> gardener =
        &need(dynamic_cast<Gardener*>(world().find_child("Gardener")), "Gardener");
    Prop* sausage = gardener->sausage.get();
    // Earlier steps may have left the gardener without a sausage, with one about to be freed, or
    // with one that somebody else holds. In these cases he is put back to walking and given a new
    // one, so the theft starts from a known state.
    if (!sausage || sausage->is_queued_for_deletion() || sausage->held_by.get() != gardener.get()) {
        gardener->state = "walk";
        gardener->_give_sausage();
    }
    co_await t_._wait(0.1);
    Gardener& g = need(gardener.get(), "Gardener");
    // The spot is worked out after the wait, from where he stands now. Both points get the same
    // height, so the pet looks level at him.
    vec3 at = g.global_position() + g.forward() * STEAL_GAP;
    at.y = 0.2f;
    vec3 look = g.global_position();
    look.y = at.y;
    t_._place(at, look);
    co_await t_._wait(0.1);
    const int stolen = t_.event_count("stole:sausage");
    Bite& bite = need(pet().get_component_as<Bite>("bite"), "the bite component");
    // Asked before the bite, because afterwards the target is already taken. The name is copied
    // for the detail text, so a failure tells what the pet went for instead.
    engine::Node* target = bite.candidate();
    const std::string target_name = target ? target->name() : "none";
    bite.try_bite();
    t_._check("steal: carrying the sausage", bite.held_id() == "sausage", "held=" + bite.held_id());
    t_._check("steal: fires stole:sausage", t_.event_count("stole:sausage") == stolen + 1,
              "bite target=" + target_name);
    // Read in the same frame as the theft, so he must react at once and not on his next look
    // around.
    const std::string chasing = need(gardener.get(), "Gardener").state;
    t_._check("steal: gardener gives chase", chasing == "chase", chasing);
    co_await t_._shot("13_steal_sausage");
    co_await t_._wait(3.4);
    // Either state passes, as he may have finished laughing within the 3.4 s; still chasing does
    // not.
    const std::string later = need(gardener.get(), "Gardener").state;
    t_._check("steal: gardener laughs it off (no fail state)", later == "laugh" || later == "walk",
              later);
    drop_held();
}

engine::Task<> PlayThrough::too_heavy() {
    drop_held();
    t_._place(LAWN_AT, LAWN_LOOK);
    co_await t_._wait(0.2);
    // One step ahead of the pet and a little above the ground, within reach once it has landed.
    const vec3 ahead = pet().global_position() + pet().forward() + vec3(0.0f, 0.3f, 0.0f);
    engine::Ref<Prop> crate = &need(Prop::spawn(world(), "crate", ahead), "a crate");
    co_await t_._wait(0.3);
    Bite& bite = need(pet().get_component_as<Bite>("bite"), "the bite component");
    bite.try_bite();
    t_._check("heavy: crate (mass 6) is draggable",
              crate && bite.held.get() == crate.get() && bite.mode == Bite::Mode::Drag,
              format("mode=%s", {mode_name(bite.mode)}));
    bite.drop();
    co_await t_._wait(0.4);
    // The same crate serves both halves, so nothing but its mass differs between being dragged and
    // being refused.
    Prop& c = need(crate.get(), "the crate");
    c.set_mass(HEAVY_MASS);
    // The crate has shifted while it was held and dropped, so the pet is turned to face it again.
    turn_to(pet(), c.global_position() - pet().global_position());
    Bite& again = need(pet().get_component_as<Bite>("bite"), "the bite component");
    // Grabs this crate directly instead of through try_bite(), so the choice of a target plays no
    // part in the refusal.
    again.grab(c);
    const std::string said = pet().bubble ? pet().bubble->text() : std::string();
    // The text is compared through tr(), so the check holds in whatever language the game runs.
    // Pet and crate are both asked, as either side could keep a stale hold.
    t_._check("heavy: mass 20 is too big (not held)",
              !again.is_carrying() && !c.held_by && said == tr("too big!"), "bubble=" + said);
    c.queue_free();
}

// ---- wishes, mod pack, old save ----

void PlayThrough::wishes() {
    Game& g = game();
    const int slots = static_cast<int>(g.impulses.size());
    t_._check("impulses: 3 slots", slots == Game::IMPULSE_SLOTS, format("%d", {slots}));
    // The check above has already reported the missing slots, and front() on an empty list is
    // undefined.
    if (g.impulses.empty()) return;
    // A copy, because the slot itself is replaced once the wish is fulfilled, and both id and
    // progress are needed after that.
    const WishSlot granted = g.impulses.front();
    const Json& wish = need(Registry::get(), "the registry").impulses.get(granted.id);
    const int bones = g.bones;
    const int count = static_cast<int>(ej::whole(wish, "count", 1));
    const std::string event = ej::text(wish, "event");
    // Sends just what is missing: count 3 with progress 1 gives 2 events. The limit is fixed
    // before the loop, so a changing slot cannot stretch it, and at least one event goes out.
    for (int i = 0, n = std::max(1, count - granted.progress); i < n; ++i) g.emit_event(event);
    Json ids = Json::array();
    bool replaced = true;
    for (const WishSlot& slot : g.impulses) {
        ids.push_back(slot.id);
        // Fails if any slot still holds the old id, so a new wish with the same id counts as not
        // replaced.
        replaced = replaced && slot.id != granted.id;
    }
    t_._check(
        "impulses: fulfilled want is replaced, still 3 slots, bones paid",
        static_cast<int>(g.impulses.size()) == Game::IMPULSE_SLOTS && replaced && g.bones > bones,
        format("%s -> %s, bones %d->%d", {granted.id, ej::dump_compact(ids), bones, g.bones}));
}

// Makes a new, uniquely named folder under the system's temporary directory and returns its path,
// or an empty string on failure. The caller has to remove it.
std::string PlayThrough::make_run_folder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) return {};
    std::string pattern = (base / "grivvy_run_XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so it needs the string's own writable
    // buffer, and pattern then holds the real path.
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

void PlayThrough::mod_pack() {
    Registry& reg = need(Registry::get(), "the registry");
    // The pack lives in a folder of this run: the player's own mods are never touched.
    const std::string run_folder = make_run_folder();
    if (run_folder.empty()) throw std::runtime_error("no folder for the test pack");
    const fs::path pack = fs::path(run_folder) / "test_pack";
    engine::io::make_dirs(pack);
    // An id made for this test, next to a "ball" below that the game already has: one record to
    // add and one to override.
    const Json frisbee = {{"id", "frisbee"},      {"name", "Frisbee"},    {"shape", "cylinder"},
                          {"size", {0.15, 0.03}}, {"mass", 0.1},          {"color", "#ff5533"},
                          {"bounce", 0.4},        {"material", "plastic"}};
    const Json modded = {{"id", "ball"},   {"name", "Modded Ball"}, {"shape", "sphere"},
                         {"size", {0.13}}, {"mass", 0.1},           {"color", "#c8e03a"},
                         {"bounce", 0.85}, {"material", "fuzz"}};
    engine::io::write_file_atomic(pack / "items.json",
                                  ej::dump_compact(Json{{"items", {frisbee, modded}}}));

    // What the pack will replace, record by record.
    std::optional<Json> kept_ball, kept_frisbee;
    // Copies, since loading the pack overwrites the records. An empty optional means the id was
    // not there, which later decides between putting it back and erasing it.
    if (const Json* b = reg.items.find("ball")) kept_ball = *b;
    if (const Json* f = reg.items.find("frisbee")) kept_frisbee = *f;
    const std::string ball_name = ej::text(reg.get_item("ball"), "name");

    reg._load_pack(pack.string());
    const Json got_frisbee = reg.get_item("frisbee");
    // get_item() also answers for unknown ids, with a placeholder, so a returned record proves
    // nothing unless that flag is off.
    t_._check("mods: pack adds a new item",
              reg.items.contains("frisbee") && !ej::flag(got_frisbee, "placeholder", false),
              ej::text(got_frisbee, "name"));
    const std::string now_ball = ej::text(reg.get_item("ball"), "name");
    t_._check("mods: pack overrides by ID", now_ball == "Modded Ball", now_ball);
    t_._check("mods: unknown ID -> placeholder",
              ej::flag(reg.get_item("does_not_exist"), "placeholder", false));

    std::error_code ec;
    // The error code keeps a failed delete from throwing, so the registry below is still put back;
    // the last check then finds the folder still there.
    fs::remove_all(run_folder, ec);
    if (kept_frisbee)
        reg.items.put("frisbee", *kept_frisbee);
    else
        reg.items.erase("frisbee");
    if (kept_ball)
        reg.items.put("ball", *kept_ball);
    else
        reg.items.erase("ball");
    // The list is cleared of the same string that was given to _load_pack(), so the registry no
    // longer names a folder that is gone.
    std::erase(reg.packs_loaded, pack.string());
    t_._check("mods: base restored, test pack deleted",
              ej::text(reg.get_item("ball"), "name") == ball_name &&
                  reg.items.contains("frisbee") == bool(kept_frisbee) && !fs::exists(pack, ec));
}

void PlayThrough::old_save() {
    Game& g = game();
    // Kept as they are: the placed entries stay the very objects the placed sites share.
    const int bones = g.bones;
    const IdSet smells = g.smells, built = g.built, dares_done = g.dares_done;
    const std::vector<std::shared_ptr<Json>> placed = g.placed;
    const std::map<std::string, int> dare_counts = g.dare_counts;

    // Holds one known smell and two ids the game does not have, a smell and a blueprint, which the
    // load must keep and not drop.
    const Json old = {
        {"version", 1},
        {"bones", 7},
        {"smells", {"stick", "mystery_smell_xyz"}},
        {"built", Json::array()},
        {"placed",
         {{{"id", "mystery_bp_xyz"}, {"x", 1.0}, {"z", 2.0}, {"rot", 0.0}, {"done", false}}}},
        {"dares_done", Json::array()},
        {"dare_counts", Json::object()}};
    engine::io::write_file_atomic(Game::save_path(), ej::dump_compact(old));
    // Emptied before the load, so whatever the checks find must have come from the file.
    g.bones = 0;
    g.smells.clear();
    g.built.clear();
    g.placed.clear();
    g.dares_done.clear();
    g.dare_counts.clear();
    g.load_game(true);
    t_._check("save: loads v1 save, keeps unknown smell id",
              g.bones == 7 && g.smells.contains("mystery_smell_xyz"));
    // Entries are shared pointers, so null ones are skipped before their id is read.
    const bool kept_unknown = std::any_of(g.placed.begin(), g.placed.end(), [](const auto& e) {
        return e && ej::text(*e, "id") == "mystery_bp_xyz";
    });
    t_._check("save: keeps unknown placed blueprint id", kept_unknown);

    Backyard& w = world();
    // The game's list may keep an unknown blueprint, but the yard must not build it: the child
    // count has to stay the same after the call.
    const int children = w.child_count();
    w.spawn_placed(std::make_shared<Json>(
        Json{{"id", "mystery_bp_xyz"}, {"x", 1.0}, {"z", 2.0}, {"rot", 0.0}}));
    t_._check("save: unknown placed blueprint is skipped by the level",
              w.child_count() == children);

    // Back as it was, the bones without a signal.
    g.bones = bones;
    g.smells = smells;
    g.built = built;
    g.placed = placed;
    g.dares_done = dares_done;
    g.dare_counts = dare_counts;
}

// ---- a second species ----

engine::Task<> PlayThrough::cat() {
    // The pet is set up while still owned here; add_child() then takes it over, and the Ref is
    // what remains to reach it by.
    auto made = std::make_unique<PetPawn>();
    made->setup("cat", 1);
    made->set_position(CAT_AT);
    engine::Ref<PetPawn> cat = world().add_child(std::move(made));
    co_await t_._wait(0.3);
    PetPawn& c = need(cat.get(), "the cat");
    // Component and verb are asked separately, since the prompt for a verb could outlive the
    // component behind it.
    t_._check("cat: no Dig component (no dig verb)", !c.get_component("dig") && !c.has_verb("dig"));
    t_._check("cat: has Bark component", c.get_component_as<Bark>("bark") != nullptr);
    c.queue_free();
    // Player 1's camera is made current whatever the second pet's arrival did to the view.
    if (engine::Camera3D* camera = pet().camera.get()) camera->make_current();
    // queue_free() is deferred, so this gives the cat time to go before the run ends.
    co_await t_._wait(0.1);
}

}  // namespace grivvy
