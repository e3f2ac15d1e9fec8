#pragma once
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/physics/bodies.h"
#include "game/core/hooks.h"

namespace grivvy {

class Prop;
class SpeechBubble;

/// The gardener: a person who walks a loop in the middle of the yard with a sausage in his
/// hand and a hat on his head, answering the pets' verbs. A bark, pounce or fast bump startles
/// him (a strong one costs him the sausage and the hat), a wag gets the pet petted, a splash
/// makes him laugh, and a bite takes his sausage for a short, friendly chase. A physics
/// character on the characters layer, so pets bump into him and bites find him.
class Gardener : public engine::CharacterBody3D,
                 public BarkReactor,
                 public PounceReactor,
                 public BumpReactor,
                 public WagReactor,
                 public SplashReactor,
                 public Offerer,
                 public PetNamer {
  public:
    static constexpr float WALK_SPEED = 1.4f;        ///< m/s along the loop
    static constexpr float CHASE_SPEED = 3.3f;       ///< m/s after a pet
    static constexpr float CHASE_NEAR = 1.2f;        ///< m: he stands this close to the chased pet
    static constexpr float WAYPOINT_NEAR = 0.4f;     ///< m: a waypoint this close counts as reached
    static constexpr float SAUSAGE_RESPAWN = 14.0f;  ///< s from losing the sausage to a new one
    static constexpr float PET_COOLDOWN = 8.0f;      ///< s between two paid pettings
    static constexpr float REGRAB_DELAY = 0.5f;      ///< s before he collides with a let-go prop
    /// An actor that has not moved this far (m) for this long (s) while it should walk is stuck
    /// and heads for the next waypoint.
    static constexpr float STUCK_DISTANCE = 0.3f;
    static constexpr float STUCK_TIME = 3.0f;

    Gardener();
    ~Gardener() override;

    /// Builds him with his walking loop; call before he enters the tree.
    void setup(const std::vector<glm::vec3>& points);

    /// The walking loop.
    std::vector<glm::vec3> waypoints;
    /// "walk", "startled", "chase", "laugh" or "petting".
    std::string state = "walk";
    /// The sausage in his hand and his hat, empty once lost.
    engine::Ref<Prop> sausage;
    engine::Ref<Prop> hat;
    /// The pet he chases.
    engine::Ref<engine::Node3D> target;
    /// Index into `waypoints` of where he walks to.
    int waypoint = 0;
    /// Counts down every physics frame; each state sets it (s).
    float timer = 0.0f;
    /// Time until a wag pays again (s).
    float pet_cooldown = 0.0f;
    /// Time until a new sausage (s).
    float respawn = 0.0f;
    /// The look, the hand and head-top markers on it, the speech bubble.
    engine::Ref<engine::Node3D> visual, hand, head_top;
    engine::Ref<SpeechBubble> bubble;

    /// Shows a (translated) line in his bubble for `seconds`.
    void say(const std::string& text, float seconds = 1.5f);
    /// A new sausage spawned at the hand and held.
    void _give_sausage();
    /// The pet's word for `pet`.
    std::string _pet_name(const engine::Node* pet) const override;
    /// His front: the visual's local -z in world space, flat.
    glm::vec3 forward() const;

    void on_bark(float strength, glm::vec3 origin, engine::Node* from) override;
    void on_pounce(engine::Node* from) override;
    void on_bumped(PetPawn& pet, glm::vec3 velocity) override;
    void on_wag(PetPawn& pet) override;
    void on_splashed(PetPawn& pet) override;
    engine::RigidBody3D* offer_item(PetPawn& pet) override;
    std::string offer_hint() override;

  protected:
    void enter_tree() override;
    void physics_process(double dt) override;

  private:
    void build_look();
    void startle(const std::string& text, float strength);
    void hold(Prop& prop);
    void release(Prop& prop, glm::vec3 velocity);
    void lose_sausage();
    void keep_held(float dt);
    glm::vec3 state_move();
    void move(glm::vec3 flat, float dt);
    void watch_stuck(glm::vec3 flat, float dt);
    bool holds(const engine::Ref<Prop>& prop) const;

    float yaw_ = 0.0f;
    glm::vec3 stuck_from_{0.0f};
    float stuck_time_ = 0.0f;
};

}  // namespace grivvy
