#pragma once
#include <memory>

#include "engine/scene/aabb.h"
#include "engine/scene/node3d.h"

namespace engine {

class Material;
class RenderWorld;

/// The base of every node that draws something in 3D (meshes, instanced meshes, particles,
/// labels): the materials that replace or go over its own, whether it casts shadows, the
/// distances from the camera it is drawn at, and its bounds for culling. While in a tree it is
/// listed in the tree's `RenderWorld`.
class GeometryInstance3D : public Node3D {
  public:
    explicit GeometryInstance3D(std::string name) : Node3D(std::move(name)) {}
    ~GeometryInstance3D() override;

    /// Replaces the material of every surface (null: none).
    const std::shared_ptr<Material>& material_override() const { return override_; }
    void set_material_override(std::shared_ptr<Material> m) { override_ = std::move(m); }
    /// Drawn a second time over every surface with this material (null: none).
    const std::shared_ptr<Material>& material_overlay() const { return overlay_; }
    void set_material_overlay(std::shared_ptr<Material> m) { overlay_ = std::move(m); }
    /// Fades the whole instance, whatever its materials: 0 draws it as it is, 1 not at all
    /// (the renderer multiplies its alpha by 1 - transparency and draws it as transparent).
    float transparency() const { return transparency_; }
    void set_transparency(float t) { transparency_ = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }
    bool cast_shadow() const { return cast_shadow_; }
    void set_cast_shadow(bool on) { cast_shadow_ = on; }
    /// Drawn only from this distance (metres, from the camera to the centre of its bounds).
    float visibility_range_begin() const { return range_begin_; }
    void set_visibility_range_begin(float d) { range_begin_ = d; }
    /// Drawn only up to this distance; 0 means no limit.
    float visibility_range_end() const { return range_end_; }
    void set_visibility_range_end(float d) { range_end_ = d; }
    bool range_allows(float distance) const;
    bool in_visibility_range(glm::vec3 camera_position) const;

    /// Bounds in its own space (the empty box when it draws nothing).
    virtual AABB local_aabb() const { return {}; }
    /// Bounds in world space.
    virtual AABB global_aabb() const { return local_aabb().transformed(global_transform()); }

  protected:
    void register_in_tree() override;
    void unregister_from_tree() override;

  private:
    std::shared_ptr<Material> override_, overlay_;
    float transparency_ = 0.0f;
    bool cast_shadow_ = true;
    float range_begin_ = 0.0f, range_end_ = 0.0f;
    RenderWorld* world_ = nullptr;
};

}  // namespace engine
