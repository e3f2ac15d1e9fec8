#pragma once
#include <glm/vec3.hpp>

namespace engine {
class Node;
}

namespace grivvy {

class PetPawn;

// The optional hooks that nodes answer when others reach them by group or by collision. A
// caller probes a node with dynamic_cast and passes over one without the hook.

/// Hears a bark nearby (members of "reactable"): its strength 0..1, where it came from (the
/// barker's mouth) and who barked.
class BarkReactor {
  public:
    virtual ~BarkReactor() = default;
    virtual void on_bark(float strength, glm::vec3 origin, engine::Node* from) = 0;
};

/// Hears a pounce landing nearby (members of "reactable").
class PounceReactor {
  public:
    virtual ~PounceReactor() = default;
    virtual void on_pounce(engine::Node* from) = 0;
};

/// A body that a pet bumped into while moving; `velocity` is the pet's velocity before the
/// slide (m/s). Called once per contact.
class BumpReactor {
  public:
    virtual ~BumpReactor() = default;
    virtual void on_bumped(PetPawn& pet, glm::vec3 velocity) = 0;
};

/// A water volume (members of "water"): the world height of its surface (m).
class WaterSurface {
  public:
    virtual ~WaterSurface() = default;
    virtual float surface_y() const = 0;
};

}  // namespace grivvy
