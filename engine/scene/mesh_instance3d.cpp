#include "engine/scene/mesh_instance3d.h"

namespace engine {

std::shared_ptr<Material> MeshInstance3D::surface_override_material(int surface) const {
    return surface >= 0 && surface < int(surface_overrides_.size()) ? surface_overrides_[surface]
                                                                    : nullptr;
}

void MeshInstance3D::set_surface_override_material(int surface, std::shared_ptr<Material> m) {
    if (surface < 0 || surface >= 256) return;
    if (surface >= int(surface_overrides_.size())) surface_overrides_.resize(surface + 1);
    surface_overrides_[surface] = std::move(m);
}

std::shared_ptr<Material> MeshInstance3D::active_material(int surface) const {
    if (material_override()) return material_override();
    if (auto m = surface_override_material(surface)) return m;
    return mesh_ ? mesh_->surface_material(surface) : nullptr;
}

}  // namespace engine
