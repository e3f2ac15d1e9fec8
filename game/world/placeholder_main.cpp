// The main scene until the yard world exists: an empty root, so the game starts and runs.
#include <memory>

#include "engine/core/node.h"
#include "engine/core/plugins.h"

namespace grivvy {
namespace {

class PlaceholderMain : public engine::Node {
  public:
    PlaceholderMain() : engine::Node("Main") {}
};

}  // namespace
}  // namespace grivvy

GRIVVY_PLUGIN_AT("scenes/main", grivvy::PlaceholderMain);
