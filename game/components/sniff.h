#pragma once
#include "engine/core/node.h"
#include "game/core/hooks.h"

namespace grivvy {

class PetPawn;

/// The sniff verb: a mode the sniff button toggles. While it is on the world greys, every
/// sniffable thing lights up, the nose nods, and the pet learns the smells of props near its
/// mouth. A child of its pet, found with `get_component("sniff")`.
class Sniff : public engine::Node, public SniffMode {
  public:
    static constexpr float LEARN_RADIUS = 2.2f;  ///< m from the mouth to a prop it learns
    static constexpr float TICK = 0.25f;         ///< s between two looks around

    Sniff();
    ~Sniff() override;

    engine::Ref<PetPawn> pawn;  ///< the parent, set when the component enters the tree
    bool active = false;        ///< sniff mode is on (the panes' sniff banner reads it)

    /// Turns sniff mode on or off. The world stays grey and the highlights stay on while
    /// another pet still sniffs.
    void set_active(bool on);
    bool sniff_active() const override { return active; }

  protected:
    void enter_tree() override;
    /// A sniffer that leaves ends its sniff, so the world never stays grey for it.
    void exit_tree() override;
    void physics_process(double dt) override;

  private:
    void tick();
    /// Another pet in the tree has its sniff mode on.
    bool another_pet_sniffs() const;

    float tick_timer_ = 0.0f;
};

}  // namespace grivvy
