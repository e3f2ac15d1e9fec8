#pragma once
#include <glm/vec3.hpp>
#include <string>

#include "game/core/records.h"

namespace engine {
class Node;
class RigidBody3D;
}  // namespace engine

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

/// Sees a pet wag its tail nearby (members of "reactable").
class WagReactor {
  public:
    virtual ~WagReactor() = default;
    virtual void on_wag(PetPawn& pet) = 0;
};

/// Gets splashed by a pet shaking off water nearby (members of "reactable").
class SplashReactor {
  public:
    virtual ~SplashReactor() = default;
    virtual void on_splashed(PetPawn& pet) = 0;
};

/// A bite target that acts instead of being carried: it hands over a body for the pet to take,
/// or does its own thing and hands over nothing. It must itself be the collider the bite finds
/// (a body on layer 2 or 8).
class Offerer {
  public:
    virtual ~Offerer() = default;
    virtual engine::RigidBody3D* offer_item(PetPawn& pet) = 0;
    /// The translated hint while it is the bite candidate ("" for none); "[LMB / X]" in it is
    /// replaced by the player's own bite button.
    virtual std::string offer_hint() = 0;
};

/// An unbuilt build site as a carrying pet sees it (members of "blueprint").
class DepositSite {
  public:
    virtual ~DepositSite() = default;
    virtual bool wants(const std::string& item_id) const = 0;
    /// Takes the body (a prop) the pet just let go of.
    virtual void deposit(engine::RigidBody3D& body) = 0;
    /// How close (m, origin to origin) a carrying pet must come for the automatic deposit.
    virtual float deposit_radius() const = 0;
};

/// Lights up while a pet sniffs (members of "sniffable").
class Sniffable {
  public:
    virtual ~Sniffable() = default;
    virtual void set_sniff_highlight(bool on) = 0;
};

/// A pet's sniff component as others see it: whether its sniff mode is on.
class SniffMode {
  public:
    virtual ~SniffMode() = default;
    virtual bool sniff_active() const = 0;
};

/// The toy box's chest (the member of "toy_box") as a build site sees it.
class ToyBoxStock {
  public:
    virtual ~ToyBoxStock() = default;
    /// How many of an item it holds.
    virtual int count(const std::string& item_id) const = 0;
    /// How far (m, origin to origin) it reaches the build sites it fills.
    virtual float quick_fill_range() const = 0;
};

/// A water volume (members of "water"): the world height of its surface (m).
class WaterSurface {
  public:
    virtual ~WaterSurface() = default;
    virtual float surface_y() const = 0;
};

/// A pet's element state: soaked by a water volume every physics frame the pet is inside it.
class Soakable {
  public:
    virtual ~Soakable() = default;
    virtual void soak(float dt) = 0;
};

/// A pet's element state as a rain puddle and the self-check reach it: how wet and how muddy
/// the coat is (0..1 each). Unlike `Soakable::soak` (water that washes), wetting here leaves the
/// mud on.
class Muddyable {
  public:
    virtual ~Muddyable() = default;
    /// Adds mud, kept within 0..1; a pet that becomes fully muddy is announced.
    virtual void add_mud(float amount) = 0;
    virtual float mud_level() const = 0;
    virtual float wet_level() const = 0;
    /// Set the levels as they are (clamped to 0..1): a puddle soaks the coat, a check clears it.
    virtual void set_mud(float mud) = 0;
    virtual void set_wet(float wet) = 0;
};

/// A pet's needs: refilled by a need station's adverts (motive to points, may be negative).
class Satisfiable {
  public:
    virtual ~Satisfiable() = default;
    virtual void satisfy(const Json& adverts) = 0;
};

}  // namespace grivvy
