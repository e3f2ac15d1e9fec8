#pragma once
#include <string>

#include "engine/core/node.h"
#include "game/core/hooks.h"

namespace engine {
class Node3D;
}

namespace grivvy {

class PetPawn;

/// When nobody has touched the controls for a while, player 1's pet plays by itself: it naps
/// when tired, trots to a need station for its most pressing need, chases the squirrel,
/// fetches a stick, ball or sock and parades with it, or wanders. It steers through the pet's
/// `bot_input` and `bot_zoomies` and bites like a player; any input hands the pet back at
/// once. Made for player 1's pet only; off in the self-check mode.
class Autonomy : public engine::Node, public Switchable {
  public:
    /// Seconds without input before the pet plays by itself.
    static constexpr float IDLE_SECONDS = 20.0f;
    /// After a goal ends the count goes back to this, so the next pick comes 2 s later (s).
    static constexpr float IDLE_AFTER_GOAL = 18.0f;
    /// Time for one goal, and for a parade (s).
    static constexpr float ACT_TIME = 8.0f;
    static constexpr float PARADE_TIME = 3.0f;
    /// A goal is reached this close, on the ground plane (m).
    static constexpr float ARRIVE_DISTANCE = 1.1f;
    /// A nap motive below this makes the pet nap.
    static constexpr float NAP_BELOW = 30.0f;
    /// Motives below this send the pet to a station.
    static constexpr float NEED_BELOW = 50.0f;
    /// Toys farther than this are left alone (m).
    static constexpr float FETCH_RANGE = 12.0f;
    /// A random spot lives this long (s).
    static constexpr float SPOT_LIFE = 10.0f;
    /// A mouse motion longer than this counts as a touch (px).
    static constexpr float POKE_PIXELS = 2.0f;

    Autonomy();
    ~Autonomy() override;

    engine::Ref<PetPawn> pawn;  ///< the parent, set when the component enters the tree
    /// False in the self-check mode.
    bool enabled = true;
    /// Switchable: a developer scene turns the pet's own play off while it measures.
    void set_enabled(bool on) override { enabled = on; }
    /// Seconds without input.
    float idle = 0.0f;
    /// "", "nap", "bowl", "squirrel", "fetch", "parade" or "wander".
    std::string goal;
    /// What the goal heads for: a station, the squirrel, a prop or a spot marker.
    engine::Ref<engine::Node3D> target;
    /// Seconds left for the current goal.
    float act_time = 0.0f;

  protected:
    void enter_tree() override;
    void physics_process(double dt) override;

  private:
    /// Whether anything is held down, the mouse moved or the look stick is off centre.
    bool touched();
    void pick();
    /// The station for the most pressing need below NEED_BELOW, or null.
    engine::Node3D* station_for_needs() const;
    engine::Node3D* free_toy() const;
    engine::Node3D* random_spot();
    void set_goal(const std::string& name, engine::Node3D* at, float seconds);
    void steer(engine::Node3D& at);
    void arrive();
    /// Whether a bite now would reach `station` (it may stand on the deck, out of walking reach).
    bool bite_reaches(const engine::Node3D& station) const;
    void stop();
};

}  // namespace grivvy
