#pragma once
#include <array>
#include <glm/vec3.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/core/hooks.h"

namespace engine {
class Label3D;
class StaticBody3D;
}  // namespace engine

namespace grivvy {

class PetPawn;
class Prop;

/// The magpie: a thieving bird with a nest in one of the yard's trees. Now and then it picks a
/// shiny loose prop that no pet guards and no build site is near, swoops, grabs it and flies it
/// home ("magpie_borrowed"); a pet that barks near it or runs up under it makes it drop the
/// prop and flee ("magpie_foiled"). While `Game::borrowers_enabled` is off it drops what it
/// carries, goes home and stays perched. It has no collision: it moves by setting its position.
class Magpie : public engine::Node3D, public BarkReactor {
  public:
    /// Item ids it steals.
    static constexpr std::array<const char*, 4> SHINY{"ball", "sock", "bone", "sausage"};
    static constexpr float FLY_HEIGHT = 4.0f;    ///< m, cruising height
    static constexpr float CARRY_HEIGHT = 1.9f;  ///< m, lowest while carrying away from the nest
    static constexpr float BARK_RANGE = 6.0f;    ///< m from a bark's origin that spooks it
    static constexpr float SPOOK_RANGE = 2.5f;   ///< m (flat) of a pet that makes it drop loot
    static constexpr float GUARD_RANGE = 5.0f;   ///< m of a pet that guards a prop
    static constexpr float NEST_HEIGHT = 1.1f;   ///< m of the nest above the tree's base
    /// How long the pets still pass through a prop it let go of (s).
    static constexpr float RELEASE_GRACE = 0.3f;

    Magpie();
    ~Magpie() override;

    /// Cooldowns, the first theft cooldown, the nest point 0.85 m from `tree` toward `toward`
    /// at `NEST_HEIGHT`, the body and a first goal. The world calls it once the bird is in the
    /// tree, and the nest "MagpieNest" goes up beside it then; set up before it enters, the
    /// bird builds its nest at the end of the frame it entered in.
    void setup(glm::vec3 tree, glm::vec3 toward = glm::vec3(0.0f), float cool_min = 25.0f,
               float cool_max = 40.0f);

    /// Range of the pause between thefts (s).
    float cooldown_min = 25.0f, cooldown_max = 40.0f;
    /// "perch", "home", "fly", "swoop", "carry" or "flee".
    std::string state = "fly";
    /// The nest point (the top of the nest).
    glm::vec3 nest_pos{0.0f};
    /// The prop in its claws, and the prop it swoops at.
    engine::Ref<Prop> carried;
    engine::Ref<Prop> target;
    /// Where it flies.
    glm::vec3 goal{0.0f};
    /// Counts down every physics frame (s).
    float timer = 0.0f;
    /// Time until it looks for loot (s).
    float theft_cooldown = 0.0f;
    /// Id of the last prop it grabbed.
    std::string last_item;
    /// Wing beat rate (rad/s of the beat's phase).
    float flap_speed = 14.0f;
    /// The nest body "MagpieNest", once built.
    engine::Ref<engine::StaticBody3D> nest;
    engine::Ref<engine::Label3D> label;
    std::array<engine::Ref<engine::Node3D>, 2> wings;

    /// A bark near it spooks it: the loot drops while carrying, a swoop or a perch ends in flight.
    void on_bark(float strength, glm::vec3 origin, engine::Node* from) override;
    /// Whether it may steal `prop` now.
    bool borrowable(const Prop* prop) const;
    /// The nearest borrowable prop, or null (also while loot lies in the nest).
    Prop* pick_target() const;
    /// Pets that pass through the carried (or just dropped) prop because of it.
    int exceptions_with(const PetPawn* pet, const Prop* prop) const;

  protected:
    void enter_tree() override;
    void exit_tree() override;
    void physics_process(double dt) override;

  private:
    void build_look();
    void build_nest();
    void say(const std::string& text, float seconds);
    bool fly_to(glm::vec3 p, float speed, float dt, bool bob, float min_height = -1e9f);
    glm::vec3 wander_point() const;
    bool nest_has_loot() const;
    void grab(Prop& prop);
    void drop(glm::vec3 push = glm::vec3(0.0f));
    void foil(const std::string& how);
    void squawk();
    void flee();
    void run_state(float dt);
    void let_pets_collide(Prop* prop);
    double seconds() const;

    bool set_up_ = false;
    float label_timer_ = 0.0f;
    /// The exceptions this bird added, per prop and pet: it removes only its own.
    std::vector<std::pair<engine::Ref<Prop>, engine::Ref<PetPawn>>> exceptions_;
};

}  // namespace grivvy
