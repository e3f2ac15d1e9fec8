#pragma once
#include <algorithm>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/node.h"
#include "game/core/hooks.h"

namespace engine {
class MeshInstance3D;
class StandardMaterial3D;
}  // namespace engine

namespace grivvy {

class PetPawn;

/// How muddy and how wet a pet is, shown on its coat (mud browns it, wetness darkens it).
/// Water washes the mud off and soaks the pet, which then dries over time, drips, and shakes
/// itself off, splashing actors nearby; a muddy pet leaves fading paw prints. Every pet has
/// one; nothing of it is saved.
class ElementState : public engine::Node, public Soakable, public Muddyable {
  public:
    static constexpr const char* MUD_COLOR = "#4a3018";
    static constexpr float MUD_TINT = 0.85f;     ///< share of the way to the mud colour at full mud
    static constexpr float WET_DARKEN = 0.18f;   ///< share of brightness lost when soaked
    static constexpr float DRY_TIME = 15.0f;     ///< s from soaked to dry
    static constexpr float WASH_RATE = 1.5f;     ///< mud washed off per second in water
    static constexpr float PRINT_STEP = 0.5f;    ///< m walked between two paw prints
    static constexpr float PRINT_FADE = 6.0f;    ///< s a paw print takes to fade away
    static constexpr int PRINT_CAP = 40;         ///< paw prints of one pet at once at most
    static constexpr float SHAKE_RADIUS = 2.5f;  ///< m an actor may stand away to be splashed
    static constexpr float SHAKE_TIME = 0.8f;    ///< s of the shake-off wobble
    /// Wetness below which the pet is too dry to shake.
    static constexpr float SHAKE_MIN_WET = 0.35f;
    /// Standing still this long while wet makes the pet shake (s).
    static constexpr float SHAKE_STILL_TIME = 1.0f;
    /// s from climbing out of the water to the shake.
    static constexpr float SHAKE_AFTER_WATER = 0.5f;

    ElementState();
    ~ElementState() override;

    engine::Ref<PetPawn> pawn;  ///< the parent, set when the component enters the tree
    float mud = 0.0f;           ///< 0..1, how muddy (others may set it)
    float wet = 0.0f;           ///< 0..1, how wet

    /// The tintable materials of the look, one entry per mesh node that uses one.
    std::vector<std::shared_ptr<engine::StandardMaterial3D>> _mats;
    /// Each entry's base colour, from which every tint is made (the wardrobe rewrites these).
    std::vector<engine::Color> _orig;
    /// The mud and wetness last shown; -1 forces the next tint.
    float _shown_mud = -1.0f, _shown_wet = -1.0f;

    /// mud = clamp(mud + amount, 0, 1); full mud says "so muddy!" once until the next wash.
    void add_mud(float amount) override;
    // Muddyable: the levels as puddles and the checks read and set them.
    float mud_level() const override { return mud; }
    float wet_level() const override { return wet; }
    void set_mud(float value) override { mud = std::clamp(value, 0.0f, 1.0f); }
    void set_wet(float value) override { wet = std::clamp(value, 0.0f, 1.0f); }
    /// A water volume soaks the pet this physics frame: wet 1, mud washed off.
    void soak(float dt) override;
    /// The shake-off: wobble, spray, splash actors nearby, most of the water gone.
    void shake();
    /// The pet lies as a ragdoll.
    bool is_flopped() const;

    /// The paw prints alive now, oldest first.
    std::vector<engine::MeshInstance3D*> _prints() const;
    /// Time left until the shake that follows leaving the water (s); -1 when none is pending.
    float _shake_pending() const { return shake_pending_; }

  protected:
    void enter_tree() override;
    void exit_tree() override;
    void physics_process(double dt) override;

  private:
    void collect_materials();
    void shake_check(float dt, float step);
    void drip(float dt);
    void paw_prints(float step);
    void leave_print();
    void tint();

    bool muddy_announced_ = false;
    bool soaked_ = false;
    bool was_in_water_ = false;
    float shake_pending_ = -1.0f;
    float still_time_ = 0.0f;
    float drip_timer_ = 0.0f;
    float print_distance_ = 0.0f;
    float print_side_ = 1.0f;
    glm::vec3 last_position_{0.0f};
    std::vector<engine::Ref<engine::MeshInstance3D>> prints_;
};

}  // namespace grivvy
