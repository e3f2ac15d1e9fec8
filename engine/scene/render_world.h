#pragma once
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/scene/viewport.h"

namespace engine {

class Camera3D;
struct Environment;
class GeometryInstance3D;
class Light3D;
class SubViewport;
class WorldEnvironment;

/// The 3D world of one scene tree, which every viewport of the tree shows: the main viewport,
/// and the lists of what is in the tree to be drawn (geometry, lights, sub-viewports, the world
/// environment), kept up to date as nodes enter and leave the tree. The renderer reads it each
/// frame; headless runs keep the same data. Get it with `tree.server<RenderWorld>()`.
class RenderWorld : public TreeServer {
  public:
    explicit RenderWorld(SceneTree& tree) : tree_(tree) {}

    SceneTree& tree() const { return tree_; }
    /// The view of the window (or of the headless screen).
    Viewport& main_viewport() { return main_; }
    /// Sub-viewports in the tree, in the order they entered it.
    const std::vector<SubViewport*>& sub_viewports() const { return sub_viewports_; }
    /// Meshes, instanced meshes, particles and labels in the tree, in the order they entered.
    const std::vector<GeometryInstance3D*>& geometries() const { return geometries_; }
    const std::vector<Light3D*>& lights() const { return lights_; }
    /// The environment of the last WorldEnvironment to enter the tree, or null.
    Environment* environment() const;

    /// The geometry `camera` shows: visible in the tree, within its visibility range from the
    /// camera, and with bounds inside the camera's frustum at `aspect`.
    void collect_visible(const Camera3D& camera, float aspect,
                         std::vector<GeometryInstance3D*>& out) const;

    // Called by the nodes themselves as they enter and leave the tree.
    void add_geometry(GeometryInstance3D* g) { geometries_.push_back(g); }
    void remove_geometry(GeometryInstance3D* g) { erase(geometries_, g); }
    void add_light(Light3D* l) { lights_.push_back(l); }
    void remove_light(Light3D* l) { erase(lights_, l); }
    void add_sub_viewport(SubViewport* v) { sub_viewports_.push_back(v); }
    void remove_sub_viewport(SubViewport* v) { erase(sub_viewports_, v); }
    void add_environment(WorldEnvironment* e) { environments_.push_back(e); }
    void remove_environment(WorldEnvironment* e) { erase(environments_, e); }

  private:
    template <class T>
    static void erase(std::vector<T*>& list, T* item) {
        for (size_t i = list.size(); i-- > 0;)
            if (list[i] == item) {
                list.erase(list.begin() + i);
                return;
            }
    }

    SceneTree& tree_;
    Viewport main_;
    std::vector<SubViewport*> sub_viewports_;
    std::vector<GeometryInstance3D*> geometries_;
    std::vector<Light3D*> lights_;
    std::vector<WorldEnvironment*> environments_;
};

}  // namespace engine
