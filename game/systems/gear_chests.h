#pragma once
#include <vector>

#include "engine/core/node.h"
#include "game/world/world_hooks.h"

namespace grivvy {

class Backyard;
class GearChest;

/// The gear chests of the yard: when it attaches it adds the two gear actions and places one
/// chest per chest record of the gear files, each facing the middle of the yard.
class GearChests : public engine::Node, public AttachesToWorld {
  public:
    GearChests();
    ~GearChests() override;

    engine::Ref<Backyard> world;  ///< the world given to `attach`
    /// The placed chests, in placement order.
    std::vector<engine::Ref<GearChest>> chests;

    void attach(Backyard& world) override;
    /// Adds "gear_use" (G, D-pad right, with pad copies for players 2 to 4) and "gear_cycle"
    /// (T; its copies hold no event), each only when missing.
    static void add_actions(engine::SceneTree& tree);

  private:
    void place_chests();
};

}  // namespace grivvy
