#pragma once
#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "engine/physics/bodies.h"
#include "game/core/hooks.h"

namespace engine {
class CpuParticles3D;
class StandardMaterial3D;
}  // namespace engine

namespace grivvy {

class Hydrant;

/// What a hydrant asks of the street that owns it (the main street answers it).
class HydrantNetwork {
  public:
    virtual ~HydrantNetwork() = default;
    /// A bite switched `hydrant` on: the street saves which hydrants are on.
    virtual void on_hydrant_activated(Hydrant& hydrant) = 0;
    /// Sends `pet` from `from` to another hydrant that is on; false when there is none.
    virtual bool fast_travel(PetPawn& pet, Hydrant& from) = 0;
};

/// A fire hydrant of the main street: an offerer that a first bite switches on with a spray,
/// after which a bite makes the pet hop to another hydrant that is on. Once on it stays on;
/// the street saves which are. A static body on the props layer.
class Hydrant : public engine::StaticBody3D, public Offerer {
  public:
    /// Seconds before the next bite counts.
    static constexpr float COOLDOWN = 1.0f;
    /// Seconds the spray runs after switching on.
    static constexpr double SPRAY_TIME = 3.0;
    /// How high above its foot a travelling pet lands (m).
    static constexpr float ARRIVE_UP = 0.4f;

    Hydrant();
    ~Hydrant() override;

    /// Builds it as hydrant `id` of `system` (may be null), landing travellers at
    /// `arrive_offset` from itself; call before it enters the tree.
    void setup(const std::string& id, engine::Node* system, glm::vec3 arrive_offset);

    std::string hydrant_id;  ///< "yard" or "main_street"
    bool active = false;     ///< switched on
    /// Where a travelling pet lands, relative to the hydrant (m).
    glm::vec3 arrive_offset{0.0f, 0.0f, -1.5f};
    /// Seconds before the next bite counts.
    float _cooldown = 0.0f;

    /// Switches it on; quietly (restoring the save) without spray, sound, effects or event.
    void activate(bool quiet = false);
    /// Its position plus the arrival offset, 0.4 m up.
    glm::vec3 arrive_point() const;
    /// Off: switches it on and tells the street; on: hops the pet. Always hands over nothing.
    engine::RigidBody3D* offer_item(PetPawn& pet) override;
    std::string offer_hint() override;

    /// The spray emitter and the cap's own material (for checks).
    engine::CpuParticles3D* spray() const;
    const std::shared_ptr<engine::StandardMaterial3D>& cap_material() const { return cap_mat_; }

  protected:
    void physics_process(double dt) override;

  private:
    HydrantNetwork* network() const;
    void start_spray();

    engine::Ref<engine::Node> system_;
    engine::Ref<engine::CpuParticles3D> spray_;
    std::shared_ptr<engine::StandardMaterial3D> cap_mat_;
};

}  // namespace grivvy
