#pragma once
#include <glm/vec3.hpp>
#include <string>

#include "engine/physics/bodies.h"
#include "game/core/hooks.h"

namespace engine {
class Label3D;
}

namespace grivvy {

class Prop;

/// The food vendor at the main street's sausage stall: a character who stands by the stall
/// holding a sausage. A bite takes the sausage from its hand, a bark startles it into dropping
/// it, a wag earns a friendly word and a bone, a shaking pet's splash makes it laugh. Without a
/// sausage it restocks a while later, once it is idle again. A member of "reactable".
class Vendor : public engine::CharacterBody3D,
               public Offerer,
               public BarkReactor,
               public WagReactor,
               public SplashReactor,
               public PetNamer {
  public:
    /// Seconds from losing the sausage to the next one.
    static constexpr float RESTOCK_TIME = 6.0f;
    /// Seconds between two wags that pay a bone.
    static constexpr float PET_COOLDOWN = 8.0f;
    /// Seconds before a released sausage collides with the vendor again.
    static constexpr double RELEASE_GRACE = 0.5;
    /// Walking speeds (m/s): back home, after a pet.
    static constexpr float HOME_SPEED = 1.5f, CHASE_SPEED = 3.0f;
    /// How near home counts as home, and how near a chased pet is near enough (m).
    static constexpr float HOME_REACH = 0.3f, CHASE_REACH = 1.2f;

    Vendor();
    ~Vendor() override;

    /// Builds the vendor, who walks back to `home`; call before it enters the tree.
    void setup(glm::vec3 home);

    glm::vec3 home{0.0f};
    /// "idle", "startled", "chase", "laugh" or "petting".
    std::string state = "idle";
    /// The sausage in its hand; empty while it has none.
    engine::Ref<Prop> sausage;
    /// The sausage a bark knocked loose most recently.
    engine::Ref<Prop> last_dropped;
    float _t = 0.0f;             ///< the state timer (s, counts down)
    float _restock_t = 0.0f;     ///< s until a new sausage (counts down while it has none)
    float _pet_cooldown = 0.0f;  ///< s until a wag can earn a bone again
    /// The pet it laughs at or chases; empty when idle.
    engine::Ref<engine::Node3D> _target;
    engine::Ref<engine::Node3D> hand, visual;
    engine::Ref<engine::Label3D> bubble;

    /// Shows `text` in the bubble; it hides after `seconds` unless another text came meanwhile.
    void say(const std::string& text, float seconds = 1.5f);
    /// A new sausage in its hand.
    void _restock();

    void on_bark(float strength, glm::vec3 origin, engine::Node* from) override;
    /// Hands over its sausage when it holds one, else nothing.
    engine::RigidBody3D* offer_item(PetPawn& pet) override;
    std::string offer_hint() override;
    void on_wag(PetPawn& pet) override;
    void on_splashed(PetPawn& pet) override;
    std::string _pet_name(const engine::Node* pet) const override;

  protected:
    void enter_tree() override;
    void physics_process(double dt) override;

  private:
    /// Holds its sausage now (it exists and is in its hand).
    bool holds_sausage() const;
    void lose_sausage();
    void release(Prop& prop, glm::vec3 velocity = glm::vec3(0.0f));
    void keep_sausage_in_hand();
    glm::vec3 walk_velocity();
    void turn_toward(glm::vec3 walk, float dt);

    bool had_sausage_ = false;  // `sausage` was set (it may have been freed since)
    float bubble_left_ = 0.0f;
};

}  // namespace grivvy
