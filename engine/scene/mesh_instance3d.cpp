/*
 * Chooses the material for each surface of a shared mesh and, when a skin and skeleton are set,
 * turns the skeleton's pose into joint rows and bounds. Both skinning results walk the skin's
 * binds through one helper, so they rest on the same bone transforms in the node's space. Per-node
 * material overrides sit in a list that grows on demand and is consulted before the mesh's own
 * materials.
 */
#include "engine/scene/mesh_instance3d.h"

#include <algorithm>

#include "engine/scene/skeleton3d.h"

namespace engine {

namespace {

// The bone of each joint in the mesh's space: mesh <- skeleton <- bone.
template <class F>
void for_each_joint(const MeshInstance3D& mi, const Skeleton3D& skeleton, const Skin& skin, F&& f) {
    // Worked out once per call, since it is the same for each joint.
    const Transform3D to_mesh =
        mi.global_transform().affine_inverse() * skeleton.global_transform();
    for (const Skin::Bind& bind : skin.binds)
        f(bind, to_mesh * skeleton.bone_global_pose(bind.bone));
}

}  // namespace

Skeleton3D* MeshInstance3D::skeleton() const { return skeleton_.get(); }

void MeshInstance3D::set_skeleton(Skeleton3D* skeleton) { skeleton_ = skeleton; }

bool MeshInstance3D::is_skinned() const { return mesh_ && skin_ && skeleton_; }

void MeshInstance3D::skin_rows(std::vector<glm::vec4>& out) const {
    if (!is_skinned()) return;
    for_each_joint(*this, *skeleton(), *skin_,
                   [&](const Skin::Bind& bind, const Transform3D& bone) {
                       const glm::mat4 m = (bone * bind.inverse_bind).to_mat4();
                       // glm indexes a matrix by column first, so m[0..3][row] reads across one
                       // row. The fourth row of an affine matrix is 0 0 0 1 and is left out.
                       for (int row = 0; row < 3; ++row)
                           out.emplace_back(m[0][row], m[1][row], m[2][row], m[3][row]);
                   });
}

AABB MeshInstance3D::local_aabb() const {
    if (!mesh_) return {};
    // Without binds the loop below would add no sphere and the box would stay empty, so the mesh's
    // own bounds are used.
    if (!is_skinned() || skin_->binds.empty()) return mesh_->aabb();
    bool first = true;
    AABB box;
    for_each_joint(*this, *skeleton(), *skin_,
                   [&](const Skin::Bind& bind, const Transform3D& bone) {
                       glm::vec3 s = glm::abs(basis::scale_of(bone.basis));
                       // The largest axis scale keeps a stretched sphere covered: radius 0.5 under
                       // scale (1, 2, 1) gives r = 1 and a box 2 wide.
                       float r = bind.radius * std::max({s.x, s.y, s.z});
                       AABB sphere(bone.origin - glm::vec3(r), glm::vec3(2.0f * r));
                       box = first ? sphere : box.merged(sphere);
                       first = false;
                   });
    return box;
}

std::shared_ptr<Material> MeshInstance3D::surface_override_material(int surface) const {
    return surface >= 0 && surface < int(surface_overrides_.size()) ? surface_overrides_[surface]
                                                                    : nullptr;
}

void MeshInstance3D::set_surface_override_material(int surface, std::shared_ptr<Material> m) {
    if (surface < 0 || surface >= 256) return;
    // Slots created on the way to `surface` are null, which means no override.
    if (surface >= int(surface_overrides_.size())) surface_overrides_.resize(surface + 1);
    surface_overrides_[surface] = std::move(m);
}

std::shared_ptr<Material> MeshInstance3D::active_material(int surface) const {
    if (material_override()) return material_override();
    if (auto m = surface_override_material(surface)) return m;
    return mesh_ ? mesh_->surface_material(surface) : nullptr;
}

}  // namespace engine
