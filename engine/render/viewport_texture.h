#pragma once
#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/ui/texture.h"

namespace engine {

class SubViewport;

/// A sub-viewport's last drawn picture as a texture of the interface: a control that draws it
/// (a view container) shows the split view inside the 2D layer, clipped and tinted like any
/// texture. It follows the viewport weakly: once the viewport is freed it is empty and draws
/// nothing.
class ViewportTexture : public CanvasTexture {
  public:
    explicit ViewportTexture(SubViewport* viewport);

    /// The viewport, or null once it is gone.
    SubViewport* viewport() const;
    /// The viewport's size in pixels (zero once it is gone).
    glm::ivec2 size() const override;

  private:
    Ref<Node> viewport_;
};

}  // namespace engine
