#pragma once
// toy_box holds the toy box system, ToyBox; the chest in the yard is
// game/toy_box/toy_box_chest.h. The file keeps the name of its plug-in key,
// "game/systems/toy_box.cpp".
#include <string_view>

#include "engine/core/node.h"
#include "game/toy_box/toy_box_chest.h"
#include "game/world/world_hooks.h"

namespace grivvy {

class Backyard;

/// The toy box feature: places one toy chest in the yard, where its configuration says, facing
/// the point it names; with `enabled` false there is no chest.
class ToyBox : public engine::Node, public AttachesToWorld {
  public:
    static constexpr std::string_view CONFIG_PATH = "data/packs/toy_box/toy_box.json";

    ToyBox();
    ~ToyBox() override;

    void attach(Backyard& world) override;

    engine::Ref<Backyard> world;
    ToyBoxConfig config;
    engine::Ref<ToyBoxChest> chest;  ///< empty when disabled
};

}  // namespace grivvy
