#pragma once
#include <glm/vec3.hpp>
#include <string>

#include "engine/scene/node3d.h"
#include "game/core/hooks.h"
#include "game/world/world_hooks.h"

namespace grivvy {

class Prop;
class SpeechBubble;

/// The picnic's numbers, read from its yard-event record with defaults.
struct PicnicConfig {
    std::string id = "picnic";          ///< node name "Event_<id>" and the event suffix
    std::string name = "Picnic Snack";  ///< English event name, translated in the toast
    int bones = 2;                      ///< paid on the first sandwich of the run
    float refill_delay = 20.0f;         ///< s until a new sandwich

    static PicnicConfig from(const Json& record);
};

/// The picnic, a yard event: a person on a checkered blanket beside a basket with a sandwich
/// on it. A pet that takes the sandwich gets it with a laugh (the first time in a run pays),
/// and a new one is served after a while; a bark gets a greeting. Only the basket is solid.
class EventPicnic : public engine::Node3D, public YardEventScript, public BarkReactor {
  public:
    /// m from the picnic within which a taken sandwich counts.
    static constexpr float TAKE_RANGE = 3.0f;

    EventPicnic();
    ~EventPicnic() override;

    /// Keeps the record's numbers, names the node, listens for picks, builds the look.
    void setup(const Json& record) override;
    /// "Hello to you too!" for any bark that reaches it.
    void on_bark(float strength, glm::vec3 origin, engine::Node* from) override;

    PicnicConfig def;
    /// The sandwich it serves, or empty once a pet took it.
    engine::Ref<Prop> sandwich;
    /// The run's first sandwich is paid.
    bool done = false;
    /// Time until a new sandwich (s); -1 when none is pending.
    float refill = -1.0f;
    /// The picnicker's laugh (s left).
    float laugh = 0.0f;
    engine::Ref<engine::Node3D> visual;
    engine::Ref<SpeechBubble> bubble;

    /// Serves a new sandwich on the basket.
    void serve();

  protected:
    void enter_tree() override;
    void physics_process(double dt) override;

  private:
    void build_look();
    void say(const std::string& text, float seconds);
    void on_game_event(const std::string& name);
};

}  // namespace grivvy
