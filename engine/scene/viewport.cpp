/*
 * Keeps a view's size, render scale and cameras, and finds the viewport a node belongs to. The
 * camera list holds plain pointers in order of entry, and that order decides which camera takes
 * over when the current one is removed.
 */
#include "engine/scene/viewport.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/camera3d.h"
#include "engine/scene/render_world.h"
#include "engine/scene/sub_viewport.h"

namespace engine {

Viewport::~Viewport() {
    // Cameras may outlive the viewport, so their back pointers must not be left dangling.
    for (Camera3D* c : cameras_) c->viewport_ = nullptr;
}

void Viewport::set_size(glm::ivec2 size) {
    // The minimum of 1 also keeps aspect() from dividing by zero.
    size_ = glm::clamp(size, glm::ivec2(1), glm::ivec2(16384));
}

void Viewport::set_render_scale(float scale) {
    // NaN would pass through clamp, so any non-finite scale becomes 1 first.
    render_scale_ = std::isfinite(scale) ? std::clamp(scale, 0.25f, 2.0f) : 1.0f;
}

glm::ivec2 Viewport::render_size() const {
    // A 1 x 1 view at scale 0.25 would round to 0 x 0 without the outer max.
    return glm::max(glm::ivec2(glm::round(glm::vec2(size_) * render_scale_)), glm::ivec2(1));
}

void Viewport::add_camera(Camera3D* camera) {
    if (std::find(cameras_.begin(), cameras_.end(), camera) == cameras_.end())
        cameras_.push_back(camera);
}

void Viewport::remove_camera(Camera3D* camera) {
    auto it = std::find(cameras_.begin(), cameras_.end(), camera);
    if (it != cameras_.end()) cameras_.erase(it);
    if (current_ == camera) current_to_next(camera);
}

void Viewport::set_current(Camera3D* camera) {
    if (current_ && current_ != camera) current_->current_ = false;
    current_ = camera;
}

void Viewport::current_to_next(Camera3D* except) {
    current_ = nullptr;
    for (Camera3D* c : cameras_)
        if (c != except) {
            current_ = c;
            break;
        }
}

Viewport* viewport_of(const Node* node) {
    if (!node || !node->tree()) return nullptr;
    // The walk starts at the node itself, so a sub-viewport finds itself.
    for (const Node* n = node; n; n = n->parent())
        if (auto* sub = dynamic_cast<const SubViewport*>(n)) return const_cast<SubViewport*>(sub);
    return &node->tree()->server<RenderWorld>().main_viewport();
}

}  // namespace engine
