/*
 * Keeps a child viewport's resolution matched to the screen area it covers and draws its picture
 * as a texture. Entering the tree and each process step both call fit_viewport, so window, layout
 * and child changes are picked up without any notification.
 */
#include "engine/render/sub_viewport_container.h"

#include <algorithm>
#include <cmath>

#include "engine/render/viewport_texture.h"
#include "engine/scene/render_world.h"
#include "engine/scene/sub_viewport.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_server.h"

namespace engine {

SubViewportContainer::SubViewportContainer(std::string name) : Control(std::move(name)) {
    set_mouse_filter(MouseFilter::Ignore);
}

SubViewportContainer::~SubViewportContainer() = default;

SubViewport* SubViewportContainer::viewport() const {
    for (const auto& c : children())
        if (auto* v = dynamic_cast<SubViewport*>(c.get())) return v;
    return nullptr;
}

void SubViewportContainer::enter_tree() { fit_viewport(); }

void SubViewportContainer::process(double) { fit_viewport(); }

void SubViewportContainer::fit_viewport() {
    SubViewport* v = viewport();
    if (!v || !tree()) return;
    // Once the old viewport is freed the weak texture reports null, which differs from `v`, so a
    // replacement child gets a new texture.
    if (!texture_ || texture_->viewport() != v) {
        texture_ = std::make_shared<ViewportTexture>(v);
        queue_redraw();
    }
    // Virtual pixels to the main view's pixels (the drawable's, once a renderer draws).
    glm::vec2 scale(1.0f);
    // Without a UI server, or before it has a size, the scale stays 1. A 400 unit wide control on
    // a 1280 unit wide interface shown at 1920 pixels wants 600.
    const UiServer* ui_server = ui();
    const glm::vec2 virtual_size = ui_server ? ui_server->virtual_size() : glm::vec2(0.0f);
    if (virtual_size.x > 0.0f && virtual_size.y > 0.0f)
        scale = glm::vec2(tree()->server<RenderWorld>().main_viewport().size()) / virtual_size;
    const glm::vec2 px = size() * scale;
    // At least one pixel each way, since render_view divides width by height.
    const glm::ivec2 want(std::max(1, int(std::lround(px.x))), std::max(1, int(std::lround(px.y))));
    if (v->size() != want) v->set_size(want);
}

void SubViewportContainer::draw(Canvas& canvas) {
    if (texture_) canvas.draw_texture_rect(texture_, {{0.0f, 0.0f}, size()});
}

}  // namespace engine
