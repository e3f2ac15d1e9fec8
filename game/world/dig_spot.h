#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/node3d.h"
#include "game/core/hooks.h"

namespace engine {
class MeshInstance3D;
class StandardMaterial3D;
}  // namespace engine

namespace grivvy {

class Prop;

/// A mound in the lawn that yields its treasure prop once, when a pet digs it up. Groups
/// "dig_spot" and "sniffable" until it is dug.
class DigSpot : public engine::Node3D, public Sniffable {
  public:
    static constexpr float MOUND_RADIUS = 0.4f, MOUND_HEIGHT = 0.25f, MOUND_LIFT = 0.02f;
    /// A dug mound keeps this share of its height.
    static constexpr float DUG_FLATTEN = 0.3f;
    static constexpr float LOOT_LIFT = 0.4f;        ///< where the loot appears above the spot (m)
    static constexpr float LOOT_UP_SPEED = 5.0f;    ///< m/s
    static constexpr float LOOT_AWAY_SPEED = 0.5f;  ///< m/s, from the digger over the spot

    DigSpot();
    ~DigSpot() override;

    /// The item it yields; call before it enters the tree.
    void setup(std::string_view loot = "bone");

    std::string loot_id = "bone";
    bool dug() const { return dug_; }

    /// Digs the spot: the first time it throws its loot out of the ground, pays the loot's
    /// `bones_value` and raises "dug_treasure"; returns the loot. Later it only says "already
    /// dug!" and returns null. `pawn` (may be null) is the digger the loot flies away from.
    Prop* dig_up(engine::Node3D* pawn);
    /// Lights the mound while a pet sniffs.
    void set_sniff_highlight(bool on) override;

    engine::MeshInstance3D* mound() const;

  protected:
    void enter_tree() override;

  private:
    void build();

    bool dug_ = false;
    bool built_ = false;
    std::shared_ptr<engine::StandardMaterial3D> material_;
};

}  // namespace grivvy
