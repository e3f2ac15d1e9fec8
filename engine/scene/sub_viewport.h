#pragma once
#include "engine/core/node.h"
#include "engine/scene/viewport.h"

namespace engine {

class RenderWorld;

/// A viewport in the tree that shows the same 3D world as the main one through a camera of its
/// own (split screen). Its parent control decides where it appears and sets its size; cameras
/// below it belong to it. Drawn while its container is visible unless told otherwise.
class SubViewport : public Node, public Viewport {
  public:
    explicit SubViewport(std::string name = "SubViewport");
    ~SubViewport() override;

  protected:
    void register_in_tree() override;
    void unregister_from_tree() override;

  private:
    RenderWorld* world_ = nullptr;
};

}  // namespace engine
