/*
 * Picks the environment in force and the geometry a camera shows from the lists that nodes keep up
 * to date.
 */
#include "engine/scene/render_world.h"

#include <glm/geometric.hpp>

#include "engine/scene/camera3d.h"
#include "engine/scene/geometry_instance3d.h"
#include "engine/scene/world_environment.h"

namespace engine {

Environment* RenderWorld::environment() const {
    // Runs from the newest node back and passes over those without an environment, so an older one
    // can still apply.
    for (size_t i = environments_.size(); i-- > 0;)
        if (Environment* env = environments_[i]->environment().get()) return env;
    return nullptr;
}

void RenderWorld::collect_visible(const Camera3D& camera, float aspect,
                                  std::vector<GeometryInstance3D*>& out) const {
    Frustum frustum = camera.frustum(aspect);
    glm::vec3 eye = camera.global_position();
    for (GeometryInstance3D* g : geometries_) {
        if (!g->is_visible_in_tree()) continue;
        AABB box = g->global_aabb();
        // Range is measured to the centre of the bounds, not to their nearest point.
        if (!g->range_allows(glm::distance(eye, box.center()))) continue;
        // Results are appended; `out` is not cleared here.
        if (frustum.intersects(box)) out.push_back(g);
    }
}

}  // namespace engine
