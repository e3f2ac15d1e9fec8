#pragma once
#include <memory>

#include "engine/physics/bodies.h"

namespace engine {
class Tween;
}

namespace grivvy {

class PetPawn;

/// A rain puddle on the lawn: a trigger that watches only pets (layer 4) and sits on no layer
/// itself. A pet that walks in splashes; every physics frame in it soaks the pet's coat and
/// adds mud. It grows in and dries up by tweens of its own, so they die with it.
class Puddle : public engine::Area3D {
  public:
    /// Mud added per second of standing in it.
    static constexpr float MUD_RATE = 0.35f;
    /// The trigger's height above the ground (m); the look is a thin disc.
    static constexpr float TRIGGER_HEIGHT = 0.6f;
    static constexpr float DISC_HEIGHT = 0.02f, DISC_LIFT = 0.012f;
    /// Horizontal scale a drying puddle shrinks to before it frees itself.
    static constexpr float DRIED_SCALE = 0.05f;

    Puddle();
    ~Puddle() override;

    /// Builds the trigger and the look for a puddle of `radius` metres; call once, before it
    /// enters the tree.
    void setup(float radius);
    float radius = 1.0f;  ///< m

    /// Grows its horizontal scale from `from` to 1 over `seconds`.
    void grow(float from, double seconds);
    /// Shrinks its horizontal scale to 0.05 over `seconds`, then frees itself.
    void dry_up(double seconds);

    /// What a pet walking in does: the splash, its sound and the "puddle_splash" event.
    void on_body_entered(engine::Node* body);

  protected:
    void physics_process(double dt) override;

  private:
    void splash(PetPawn& pet);
    void set_flat_scale(float s);

    std::shared_ptr<engine::Tween> tween_;
    bool built_ = false;
};

}  // namespace grivvy
