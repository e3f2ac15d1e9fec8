/*
 * Keeps the renderer's public record: the attached backend, its adapter names and the list of
 * sub-viewports shown on the screen. Rects are set at any time, and the renderer reads them during
 * its frame through shown_views, which first drops views that have left the world. Entries are
 * matched by address alone.
 */
#include "engine/render/render_server.h"

#include <algorithm>

#include "engine/scene/render_world.h"
#include "engine/scene/sub_viewport.h"

namespace engine {

Image RenderServer::capture(const Viewport& viewport) const {
    return backend_ ? backend_->capture(viewport) : Image{};
}

void RenderServer::set_screen_rect(const SubViewport* viewport, ScreenRect rect) {
    if (!viewport) return;
    auto it = std::find_if(shown_.begin(), shown_.end(),
                           [&](const ShownView& v) { return v.viewport == viewport; });
    bool shown = rect.size.x > 0 && rect.size.y > 0;
    if (it == shown_.end()) {
        if (shown) shown_.push_back({viewport, rect});
    } else if (shown) {
        // Updating in place keeps the view's position in the list. Hiding it and showing it again
        // moves it to the end.
        it->rect = rect;
    } else {
        shown_.erase(it);
    }
}

ScreenRect RenderServer::screen_rect(const SubViewport* viewport) const {
    for (const ShownView& v : shown_)
        if (v.viewport == viewport) return v.rect;
    return {};
}

const std::vector<RenderServer::ShownView>& RenderServer::shown_views() {
    // A freed sub-viewport leaves the world's list; its address may come back for a new one,
    // which must not inherit the old rect.
    const auto& live = tree_.server<RenderWorld>().sub_viewports();
    std::erase_if(shown_, [&](const ShownView& v) {
        return std::find(live.begin(), live.end(), v.viewport) == live.end();
    });
    return shown_;
}

void RenderServer::attach(RenderBackend* backend, std::string gpu_name, std::string gpu_vendor) {
    // The pointer is not owned; the renderer calls detach before it dies.
    backend_ = backend;
    gpu_name_ = std::move(gpu_name);
    gpu_vendor_ = std::move(gpu_vendor);
    method_ = METHOD;
}

void RenderServer::detach() {
    backend_ = nullptr;
    method_ = "headless";
}

}  // namespace engine
