#pragma once
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "game/core/hooks.h"
#include "game/core/records.h"
#include "game/gear/gear_db.h"

namespace engine {
class Node3D;
class RigidBody3D;
}  // namespace engine

namespace grivvy {

class PetPawn;
class Prop;

/// The pet's gear: one piece worn at a time, its look built on the pet, and the gadgets of
/// three gear ids: the cape glides while jump is held in a fall, the booties jump higher and
/// bounce back after a hard landing, the hat launches balls. Tap the gear button to use, hold
/// it to cycle. An extra component of every pet, found with `get_component("gear")`.
class Gear : public engine::Node, public LocoBoost {
  public:
    /// Holding `gear_use` this long cycles instead of using (s).
    static constexpr float HOLD_TO_CYCLE = 0.5f;
    /// The group of the balls the hat launched.
    static constexpr std::string_view BALL_GROUP = "gear_launched_ball";
    /// Jump velocity when the species gives none (m/s).
    static constexpr float DEFAULT_JUMP = 6.0f;
    /// How long a launched ball passes through its pet (s).
    static constexpr float BALL_PASS_THROUGH = 0.4f;

    Gear();
    ~Gear() override;

    engine::Ref<PetPawn> pawn;  ///< the parent, set on entering the tree
    std::string equipped;       ///< id of the worn gear; "" for none
    /// The worn gear's record; {} for none.
    const Json& cfg() const { return *cfg_; }
    /// Its numbers, read with their defaults.
    const GearRecord& tuning() const { return tuning_; }
    bool gliding = false;    ///< the cape holds the fall this physics frame
    bool bot_glide = false;  ///< a script holds the glide, in place of the jump action

    // Private state the self-check reads or resets.
    float _orig_jump = -1.0f;  ///< the jump velocity under the boost; -1 while none applies
    bool _was_air = false;     ///< off the floor at the end of the last physics frame
    float _last_vy = 0.0f;     ///< vertical speed at the end of the last physics frame (m/s)
    float _use_hold = -1.0f;   ///< how long `gear_use` has been held (s); -1 when not held
    bool _use_cycled = false;  ///< the current hold has cycled
    float _cool = 0.0f;        ///< time before the hat may launch again (s)
    float _t = 0.0f;           ///< running time, for the cape's flutter (s)
    bool _glided_this_air = false;
    /// The look, "GearVisual"; empty while nothing is worn.
    engine::Ref<engine::Node3D> _visual;

    /// Wears gear `id` ("" takes it off; an id without a record wears nothing); writes the
    /// choice into the save state without saving; with `announce`, says so.
    void equip(const std::string& id, bool announce = true);
    /// Wears the next owned gear with a record, after nothing first, wrapping round.
    void cycle();
    /// The worn gear's use: the hat launches, any other says its hint.
    void use_gear();
    /// One hat launch; null while cooling down.
    Prop* _launch_ball();

    // LocoBoost: the booties' jump boost off and back on, around a life stage's rewrite.
    void suspend_loco() override;
    void resume_loco() override;

  protected:
    void enter_tree() override;
    void exit_tree() override;
    void physics_process(double dt) override;
    /// Plays a named sound at a point (tests listen here).
    virtual void play_sound(const std::string& sound, glm::vec3 at, float pitch, float volume_db);

  private:
    void read_input(float dt);
    void glide(PetPawn& pet);
    void bounce(PetPawn& pet);
    void animate_cape(const PetPawn& pet);
    void apply_boost();
    void restore_boost();
    void build_look();
    void free_look();
    void cap_live_balls(int max_live);
    void announce_worn();

    std::unique_ptr<Json> cfg_;
    GearRecord tuning_;
    engine::Ref<engine::Node3D> cape_;
};

}  // namespace grivvy
