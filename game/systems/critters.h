#pragma once
#include <array>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/critters/critter_body.h"
#include "game/world/world_hooks.h"

namespace engine {
class Label3D;
class Tween;
}  // namespace engine

namespace grivvy {

class Backyard;

/// The yard's small animals: chickens that peck about, flee from pets and can be herded into
/// their pen (5 bones, counted in the save section "critters"), ducks that paddle on the pool
/// and scatter when a pet swims in, and butterflies over the flower beds that rise when a pet
/// comes near. How many there are and how lively follows the critter-comfort setting. No
/// critter is a physics body: the system moves them itself every physics frame on the ground
/// plane, against the yard's obstacles written out as rectangles. Ground points are (x, z).
class Critters : public engine::Node3D, public AttachesToWorld {
  public:
    // ---- where things are (m) ----
    /// The pen: x 10.5..16.5, z -16.5..-10.5; its front side at z -10.5 has the gate opening.
    static constexpr float PEN_X0 = 10.5f, PEN_X1 = 16.5f, PEN_Z0 = -16.5f, PEN_Z1 = -10.5f;
    static constexpr float GATE_X0 = 12.7f, GATE_X1 = 14.3f;
    /// Where the herding reward shows.
    static constexpr glm::vec2 PEN_CENTER{13.0f, -12.8f};
    /// The coop hut fills x > 14.2, z < -14.2.
    static constexpr glm::vec2 COOP_MIN{14.2f, -16.5f};
    /// The paddling pool's centre, the half extents of the water the ducks keep to, and the
    /// height of its surface.
    static constexpr glm::vec2 POOL_C{7.0f, 4.0f};
    static constexpr glm::vec2 POOL_HALF{1.85f, 1.3f};
    static constexpr float WATER_Y = 0.5f;
    /// The flower beds, the butterflies' homes.
    static constexpr std::array<glm::vec2, 2> BEDS{{{-3.0f, -7.2f}, {3.0f, -7.2f}}};
    /// Seconds a herded flock stays shut in.
    static constexpr double ROOST_TIME = 20.0;
    /// Bones for herding the whole flock.
    static constexpr int HERD_BONES = 5;

    Critters();
    ~Critters() override;

    void attach(Backyard& world) override;
    Backyard* world() const;

    /// The critter comfort read at attach (0..1).
    float comfort = 1.0f;

    // ---- chickens, one entry each in parallel arrays ----
    std::vector<engine::Ref<CritterBody>> ch;
    std::vector<engine::Ref<engine::Node3D>> ch_head;  ///< head pivots
    std::vector<engine::Ref<engine::Label3D>> ch_label;
    std::vector<glm::vec2> ch_pos, ch_vel, ch_target;
    std::vector<float> ch_pause;  ///< seconds before walking on
    std::vector<float> ch_hop, ch_hopv;
    std::vector<float> ch_say;  ///< seconds the label's text stays
    std::vector<bool> ch_leaving;

    // ---- herding ----
    double roost_t = 0.0;    ///< seconds of roosting left
    bool herd_armed = true;  ///< a flock all in counts only after it was out
    int herd_count = 0;      ///< herds so far (saved)

    // ---- ducks ----
    std::vector<engine::Ref<CritterBody>> dk;
    std::vector<engine::Ref<engine::Label3D>> dk_label;
    std::vector<glm::vec2> dk_pos;
    std::vector<float> dk_ang;  ///< angle around the pool's centre (rad)
    std::vector<float> dk_say;
    bool ducks_scared = false;
    double swim_with_ducks = 0.0;  ///< seconds a pet has swum among them
    bool duck_parade_done = false;

    // ---- butterflies ----
    std::vector<engine::Ref<engine::Node3D>> bf, bf_wing_l, bf_wing_r;
    std::vector<glm::vec2> bf_home;
    std::vector<float> bf_phase, bf_lift, bf_lift_t;

    /// A bark reached critter `i` of `kind`: only chickens react.
    void critter_barked(const std::string& kind, int i, float strength, glm::vec3 origin);
    /// Strictly inside the pen.
    static bool in_pen(glm::vec2 p);
    /// Whether a chicken's step from a to b is blocked: the fence, the house, the coop hut,
    /// the pool, or the pen's boundary crossed away from the gate or while the flock roosts.
    static bool step_blocked(glm::vec2 a, glm::vec2 b, bool roosting);

    // ---- self-check hooks ----
    /// Puts chicken i at p, still, its target there and a pause of 2 s.
    void debug_set_chicken(int i, glm::vec2 p);
    /// Puts the whole flock in the pen, in a grid three wide.
    void debug_pen_all();

  protected:
    void physics_process(double dt) override;

  private:
    void read_save();
    void spawn_chickens(int n);
    void spawn_ducks(int n);
    void spawn_butterflies(int n);
    void update_chickens(float dt);
    void steer_chicken(int i, float dt, bool roosting);
    void pose_chicken(int i, float dt, bool fleeing);
    void pick_target(int i);
    void cluck(int i, float seconds);
    void count_pen();
    void herd();
    void release();
    void swing_gate(float degrees, double seconds, bool overshoot);
    void update_ducks(float dt);
    void update_butterflies(float dt);

    engine::Ref<Backyard> world_;
    engine::Ref<engine::Node3D> gate_;
    std::shared_ptr<engine::Tween> gate_tween_;
    double time_ = 0.0;        ///< seconds since attach, for the wobbles
    double herd_check_ = 0.0;  ///< seconds to the next pen count
    bool attached_ = false;
};

}  // namespace grivvy
