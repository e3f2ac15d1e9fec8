/*
 * Looks the viewport up through its weak reference on each call, so the size reported is the
 * current one.
 */
#include "engine/render/viewport_texture.h"

#include "engine/scene/sub_viewport.h"

namespace engine {

ViewportTexture::ViewportTexture(SubViewport* viewport) : viewport_(viewport) {}

SubViewport* ViewportTexture::viewport() const {
    // The constructor accepts nothing but a SubViewport, which makes the unchecked downcast valid.
    return static_cast<SubViewport*>(viewport_.get());
}

glm::ivec2 ViewportTexture::size() const {
    SubViewport* v = viewport();
    return v ? v->size() : glm::ivec2(0);
}

}  // namespace engine
