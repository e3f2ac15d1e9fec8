#pragma once
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.h"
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

/// A pet's needs as the wag sees them: the mood sets the everyday wag.
class MoodSource {
  public:
    virtual ~MoodSource() = default;
    /// The mean need level, 0..1.
    virtual float tail_wag() const = 0;
};

/// A pet's life stage as the verbs see it: a stage may give a verb a quirk.
class StageQuirks {
  public:
    virtual ~StageQuirks() = default;
    /// The current stage's quirk record for `verb` ("wag": {"chance", "line"}); null for none.
    virtual const Json* quirk(std::string_view verb) const = 0;
};

/// A pet's gear as the life stages see it: its changes to the locomotion section come off
/// around every rewrite of that section and go back on after, so they apply on top of the
/// stage's values and never enter its base.
class LocoBoost {
  public:
    virtual ~LocoBoost() = default;
    /// Takes the boost off (the unboosted values are back).
    virtual void suspend_loco() = 0;
    /// Puts the boost back on, when the gear that gives it is worn.
    virtual void resume_loco() = 0;
};

/// A pet's life stages as the HUD's life-stage line shows them. The line refreshes on the two
/// signals and on a language change, never per frame.
class StageProgress {
  public:
    /// One milestone of the current stage that counts for the pet.
    struct Milestone {
        std::string id;
        std::string text;  ///< English, a translation key ("" when the record has none)
        bool done = false;
    };
    virtual ~StageProgress() = default;
    /// How many stages apply to the pet (its `stages`); 0 leaves the line empty.
    virtual int stage_count() const = 0;
    /// The current stage's English `name`, a translation key ("" past the end or without one).
    virtual std::string current_stage_name() const = 0;
    /// The current stage's counting milestones in list order, each with its `done` flag.
    virtual std::vector<Milestone> milestones() const = 0;
    /// `progress_changed`: a milestone was done or the stage moved on.
    virtual engine::Signal<>& progress_signal() = 0;
    /// `stage_changed(stage_id)`: a stage was applied.
    virtual engine::Signal<const std::string&>& stage_signal() = 0;
};

/// A pet's build component as the other verbs see it.
class BuildModeSwitch {
  public:
    virtual ~BuildModeSwitch() = default;
    /// Enters or leaves build mode.
    virtual void set_active(bool on) = 0;
};

/// A verb that charges while its button is held (bark, pounce), as the HUD's charge bar sees it.
class ChargeMeter {
  public:
    virtual ~ChargeMeter() = default;
    /// How far the charge has come, 0..1 (0 while not charging).
    virtual float charge_ratio() const = 0;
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

/// A pet's needs as play dead sees them: a nap keeps the flopped pet down until its last
/// seconds, and getting up ends it.
class NapState {
  public:
    virtual ~NapState() = default;
    virtual bool is_napping() const = 0;
    /// Nap time left (s).
    virtual float nap_time_left() const = 0;
    virtual void end_nap() = 0;
};

/// An actor that names a pet in its lines (the gardener, the stall vendor).
class PetNamer {
  public:
    virtual ~PetNamer() = default;
    /// The pet's word: its species' translated display name in lower case; the translated
    /// "friend" for a species without one, a node that is no pet, or none.
    virtual std::string _pet_name(const engine::Node* pet) const = 0;
};

/// A system that shares progress online (member of "online_system"): the pause menu's share
/// row switches it.
class SharingSwitch {
  public:
    virtual ~SharingSwitch() = default;
    virtual void set_sharing(bool on) = 0;
};

/// A HUD window another menu opens by its node name (the report box, "ReportBox", from the
/// pause menu's report row).
class MenuWindow {
  public:
    virtual ~MenuWindow() = default;
    virtual void open() = 0;
};

/// A pet's life stage as the online snapshot and the report box name it.
class StageName {
  public:
    virtual ~StageName() = default;
    /// The current stage's id ("puppy"); "" when there is none.
    virtual std::string current_stage_id() const = 0;
};

/// The day-and-night clock (the member of "day_night") as the report box reads it.
class ClockText {
  public:
    virtual ~ClockText() = default;
    /// The time of day as the clock shows it ("Day 9:00 am").
    virtual std::string clock_text() const = 0;
};

/// A feature a developer scene switches off while it measures (the pets' autonomy, the co-op
/// camera's merging of views).
class Switchable {
  public:
    virtual ~Switchable() = default;
    virtual void set_enabled(bool on) = 0;
};

}  // namespace grivvy
