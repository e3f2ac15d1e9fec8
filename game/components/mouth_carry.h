#pragma once
// mouth_carry holds the bite component, Bite. The file keeps the name the game's layout gives
// it: its path, "game/components/mouth_carry.cpp", is the component's plug-in key.
#include <glm/vec3.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "game/core/records.h"

namespace engine {
class RigidBody3D;
}

namespace grivvy {

class PetPawn;

/// The bite verb: the hub through which a pet handles things. It finds the nearest bite target
/// in front of the mouth, carries light bodies in the mouth, drags heavier ones on a spring,
/// refuses the rest, drops and tosses, steals a prop from another pet, asks offerers what to
/// do, drops a carried item into a build site that wants it, and tells the HUD what a bite
/// would do now. A child of its pet, found with `get_component("bite")`.
class Bite : public engine::Node {
  public:
    /// How long the bite button must be held while holding something to toss it (s).
    static constexpr float TOSS_HOLD = 0.35f;
    /// The reach of a bite (m).
    static constexpr float GRAB_RADIUS = 0.75f;
    /// The bite sphere's centre in front of the mouth (m).
    static constexpr float GRAB_AHEAD = 0.25f;
    /// How long the pet still passes through what it let go of (s).
    static constexpr float RELEASE_GRACE = 0.35f;
    /// A dragged body further than this from the mouth slips away (m).
    static constexpr float DRAG_SLIP = 2.2f;
    /// Defaults of the species' `mouth` section.
    static constexpr float CARRY_MASS_MAX = 1.5f, DRAG_MASS_MAX = 8.0f, TOSS_SPEED = 9.0f;

    Bite();
    ~Bite() override;

    /// The pet (the parent), set when the component enters the tree.
    engine::Ref<PetPawn> pawn;
    /// How the pet holds `held`: in the mouth (light bodies) or on a spring (heavier ones).
    enum class Mode { None, Carry, Drag };

    /// What the pet holds now.
    engine::Ref<engine::RigidBody3D> held;
    /// Carry or Drag while holding, else None.
    Mode mode = Mode::None;

    bool is_carrying() const { return bool(held); }
    /// The held prop's item id, else "".
    std::string held_id() const;
    /// The nearest bite target in front of the mouth: a carryable body or an offerer on the
    /// props or characters layer, or null.
    engine::Node* candidate() const;
    /// One bite; true when something is held afterwards.
    bool try_bite();
    /// Takes `body` by the mass rules (stealing it from another pet first); true when it is
    /// held afterwards.
    bool grab(engine::RigidBody3D& body);
    /// Lets go; `extra` is added to a carried body's throw. Returns what was held, or null.
    engine::RigidBody3D* drop(glm::vec3 extra = glm::vec3(0.0f));
    /// Throws a carried body, or drops a dragged one.
    void toss();
    /// The HUD's hint for this pet's bite button now.
    std::string context_hint() const;

    /// The live `mouth` section of the pet's species copy (changes take effect at once).
    float carry_mass_max() const;
    float drag_mass_max() const;
    float toss_speed() const;

    /// Collision exceptions this pet holds with a body (grabs not yet restored).
    int exceptions_with(const engine::Node* body) const;

  protected:
    void enter_tree() override;
    void exit_tree() override;
    void physics_process(double dt) override;

  private:
    const Json& mouth() const;
    void forget();
    void hold_carried(engine::RigidBody3D& body);
    void hold_dragged(engine::RigidBody3D& body);
    void try_deposit();
    void except(engine::RigidBody3D& body);
    void restore(const engine::Ref<engine::RigidBody3D>& body);
    void restore_all();
    void play(const char* sound, glm::vec3 at, float pitch, float volume_db) const;

    /// Time since the bite button was pressed while holding (s); -1 when idle.
    float press_time_ = -1.0f;
    /// The drag grab point in the held body's own frame.
    glm::vec3 drag_anchor_{0.0f};
    /// Exceptions added by this component, per body: a restore never lifts one it did not add.
    std::vector<std::pair<engine::Ref<engine::RigidBody3D>, int>> exceptions_;
};

}  // namespace grivvy
