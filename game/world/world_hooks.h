#pragma once
#include "engine/core/node.h"
#include "game/core/records.h"

// The optional hooks the world calls on the nodes it makes from plug-ins. A node answers a
// hook by deriving from its interface; the world probes with dynamic_cast and passes over a
// node without it.

namespace grivvy {

class Backyard;
class PetPawn;

/// A feature system (a plug-in of game/systems) that sets itself up once it is in the tree.
class AttachesToWorld {
  public:
    virtual ~AttachesToWorld() = default;
    /// Called once, after the system entered the tree, when every starting pet exists.
    virtual void attach(Backyard& world) = 0;
};

/// A yard event (a plug-in game/world/event_*.cpp) made from its record.
class YardEventScript {
  public:
    virtual ~YardEventScript() = default;
    /// Called before it enters the tree; the world then sets its position and turn.
    virtual void setup(const Json& record) = 0;
};

/// The heads-up display, set up once it is in the tree.
class HudScript {
  public:
    virtual ~HudScript() = default;
    /// Called with player 1's pet (empty when there is none).
    virtual void setup(engine::Ref<PetPawn> pawn) = 0;
};

/// An interface widget (a plug-in of game/ui/widgets) that the world sets up under an
/// interface layer of its own while no HUD is there to host it.
class StandaloneWidget {
  public:
    virtual ~StandaloneWidget() = default;
    /// Called once, after the widget entered the tree, with player 1's pet.
    virtual void setup_standalone(engine::Ref<PetPawn> pawn) = 0;
};

/// A member of "sniff_listeners": told when a pet's sniff mode turns on or off.
class SniffListener {
  public:
    virtual ~SniffListener() = default;
    virtual void on_sniff_mode(bool on) = 0;
};

}  // namespace grivvy
