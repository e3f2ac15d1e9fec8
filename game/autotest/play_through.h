#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>

#include "engine/core/task.h"

namespace grivvy {

class Autotest;
class Backyard;
class Game;
class PetPawn;

/// The harness's scripted play-through: a bot plays player 1's pet through the default yard
/// (walking, carrying, building, barking, digging, swimming, the yard's actors, needs, wishes,
/// a mod pack, an old save and a second species) and records each result through the harness's
/// `_check`, with its screenshots through `_shot`. A step whose subject is missing records one
/// failing line and the run goes on with the next step.
class PlayThrough {
  public:
    explicit PlayThrough(Autotest& t);
    /// Every step in order; returns when the last is done.
    engine::Task<> run();

    /// Where the mod-pack step writes its pack: a fresh folder of this run under the system's
    /// temporary folder, never the player's own mods folder. Empty when none could be made.
    static std::string make_run_folder();

    // The steps that take no time, run in one frame (public so they can be run on their own).
    void wishes();
    void mod_pack();
    void old_save();

  private:
    engine::Task<> land();
    engine::Task<> walk_and_zoomies();
    engine::Task<> double_jump();
    engine::Task<> carry_stick();
    engine::Task<> sniff();
    engine::Task<> deliver_stick();
    engine::Task<> drag_plank();
    engine::Task<> full_woof();
    engine::Task<> pounce();
    engine::Task<> flop();
    engine::Task<> dig();
    engine::Task<> pool();
    engine::Task<> squirrel();
    engine::Task<> coop_woof();
    engine::Task<> build_and_demolish();
    engine::Task<> food_bowl();
    engine::Task<> nap();
    engine::Task<> finish_doghouse();
    engine::Task<> toss();
    engine::Task<> steal_sausage();
    engine::Task<> too_heavy();
    engine::Task<> cat();

    /// Runs one step; a subject it cannot find ends that step with one failing line.
    engine::Task<> step(std::string_view name, engine::Task<> (PlayThrough::*body)());
    void step_now(std::string_view name, void (PlayThrough::*body)());

    PetPawn& pet() const;
    Backyard& world() const;
    static Game& game();
    /// Steers with the bot stick for `seconds`, then lets go.
    engine::Task<> steer(glm::vec2 stick, double seconds);
    void drop_held();

    Autotest& t_;
};

}  // namespace grivvy
