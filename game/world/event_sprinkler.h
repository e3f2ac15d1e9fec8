#pragma once
#include <glm/vec3.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/world/world_hooks.h"

namespace grivvy {

class PetPawn;

/// The sprinkler's numbers, read from its yard-event record with defaults.
struct SprinklerConfig {
    std::string id = "sprinkler";            ///< node name "Event_<id>" and the event suffix
    std::string name = "Sprinkler Zoomies";  ///< English event name, translated in the toast
    int bones = 2;                           ///< paid once per run
    int count = 3;                           ///< zoomies passes needed

    static SprinklerConfig from(const Json& record);
};

/// The sprinkler, a yard event: a lawn sprinkler whose jet sweeps back and forth. A pet caught
/// in the jet is soaked ("soaked"); passes through it with zoomies count, and reaching the
/// record's count pays once per run. The jet also pushes light props along. No collision.
class EventSprinkler : public engine::Node3D, public YardEventScript {
  public:
    static constexpr float REACH = 3.2f;            ///< m, the jet's range
    static constexpr float NEAR = 0.4f;             ///< m, the jet passes over what is closer
    static constexpr float HALF_ARC = 1.2f;         ///< rad, half the sweep
    static constexpr float SWEEP_SPEED = 0.9f;      ///< rad/s of the sweep's phase
    static constexpr float BEAM_WIDTH = 0.45f;      ///< rad, the jet's half-width
    static constexpr float WET_COOLDOWN = 1.4f;     ///< s between two soaks of one pet
    static constexpr float PUSH_EVERY = 0.3f;       ///< s between two pushes of light props
    static constexpr float PUSH_MASS_BELOW = 0.5f;  ///< kg: lighter props are pushed

    EventSprinkler();
    ~EventSprinkler() override;

    /// Keeps the record's numbers, names the node, builds the look.
    void setup(const Json& record) override;

    SprinklerConfig def;
    /// Zoomies passes so far, across all pets.
    int passes = 0;
    /// The passes have paid.
    bool done = false;
    /// The sweep's phase (rad).
    float phase = 0.0f;
    engine::Ref<engine::Node3D> head;

    /// The jet's direction now (unit, flat).
    glm::vec3 jet() const;
    /// Whether a point lies in the jet.
    bool in_jet(glm::vec3 point) const;

  protected:
    void physics_process(double dt) override;

  private:
    void build_look();
    void soak(PetPawn& pet);
    void push_props();

    /// Pets soaked lately and the time until they can be soaked again (s).
    std::vector<std::pair<engine::Ref<PetPawn>, float>> wet_;
    float push_timer_ = 0.0f;
};

}  // namespace grivvy
