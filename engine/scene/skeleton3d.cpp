/*
 * Keeps a list of bones with a rest pose and a current pose, and works out their global poses on
 * demand. Every change ends in pose_changed(), which marks the cached global poses stale; the next
 * bone_global_pose() call recomputes them all. An override takes the place of a bone's computed
 * global pose, and its children follow it. For an index that valid() rejects, reads return neutral
 * values and setters do nothing.
 */
#include "engine/scene/skeleton3d.h"

namespace engine {

namespace {
// Getters that return a reference need an object that outlives the call when the index is not
// valid.
const std::string NO_NAME;
const Transform3D IDENTITY;
}  // namespace

Transform3D trs_transform(glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
    // Scale applies first and rotation second, so the scale acts along the bone's own axes; the
    // position is added last.
    return {basis::from_quat(rotation) * basis::from_scale(scale), position};
}

int Skeleton3D::add_bone(std::string name, int parent, glm::vec3 position, glm::quat rotation,
                         glm::vec3 scale) {
    // A parent must already be in the list, or be -1 for a root, so the first bone can only take
    // -1. This keeps parents ahead of their children, which bone_global_pose() relies on.
    if (parent < -1 || parent >= bone_count()) return -1;
    Bone b;
    b.name = std::move(name);
    b.parent = parent;
    b.rest_position = b.position = position;
    b.rest_rotation = b.rotation = glm::normalize(rotation);
    b.rest_scale = b.scale = scale;
    bones_.push_back(std::move(b));
    pose_changed();
    return bone_count() - 1;
}

int Skeleton3D::find_bone(std::string_view name) const {
    // A linear search: with duplicate names the bone added first wins.
    for (int i = 0; i < bone_count(); ++i)
        if (bones_[size_t(i)].name == name) return i;
    return -1;
}

const std::string& Skeleton3D::bone_name(int bone) const {
    return valid(bone) ? bones_[size_t(bone)].name : NO_NAME;
}

int Skeleton3D::bone_parent(int bone) const {
    return valid(bone) ? bones_[size_t(bone)].parent : -1;
}

Transform3D Skeleton3D::bone_rest(int bone) const {
    if (!valid(bone)) return {};
    const Bone& b = bones_[size_t(bone)];
    return trs_transform(b.rest_position, b.rest_rotation, b.rest_scale);
}

glm::vec3 Skeleton3D::bone_pose_position(int bone) const {
    return valid(bone) ? bones_[size_t(bone)].position : glm::vec3(0.0f);
}
glm::quat Skeleton3D::bone_pose_rotation(int bone) const {
    return valid(bone) ? bones_[size_t(bone)].rotation : glm::quat(1, 0, 0, 0);
}
glm::vec3 Skeleton3D::bone_pose_scale(int bone) const {
    return valid(bone) ? bones_[size_t(bone)].scale : glm::vec3(1.0f);
}
glm::vec3 Skeleton3D::bone_rest_position(int bone) const {
    return valid(bone) ? bones_[size_t(bone)].rest_position : glm::vec3(0.0f);
}
glm::quat Skeleton3D::bone_rest_rotation(int bone) const {
    return valid(bone) ? bones_[size_t(bone)].rest_rotation : glm::quat(1, 0, 0, 0);
}
glm::vec3 Skeleton3D::bone_rest_scale(int bone) const {
    return valid(bone) ? bones_[size_t(bone)].rest_scale : glm::vec3(1.0f);
}

void Skeleton3D::set_bone_pose_position(int bone, glm::vec3 position) {
    if (!valid(bone)) return;
    bones_[size_t(bone)].position = position;
    pose_changed();
}

void Skeleton3D::set_bone_pose_rotation(int bone, glm::quat rotation) {
    if (!valid(bone)) return;
    // A zero quaternion from bad data would turn every vertex of the bone into NaN.
    float len = glm::length(rotation);
    // Dividing by the length keeps stored rotations at unit length. A NaN length fails the
    // comparison and so gives the identity too.
    bones_[size_t(bone)].rotation = len > 1e-6f ? rotation / len : glm::quat(1, 0, 0, 0);
    pose_changed();
}

void Skeleton3D::set_bone_pose_scale(int bone, glm::vec3 scale) {
    if (!valid(bone)) return;
    bones_[size_t(bone)].scale = scale;
    pose_changed();
}

void Skeleton3D::reset_pose() {
    // Overrides are left in place: a bone that has one keeps showing it after a reset.
    for (Bone& b : bones_) {
        b.position = b.rest_position;
        b.rotation = b.rest_rotation;
        b.scale = b.rest_scale;
    }
    pose_changed();
}

// The reference points into the cache: a later pose change followed by another call overwrites the
// value, and added bones may move the storage. Copy it to keep it.
const Transform3D& Skeleton3D::bone_global_pose(int bone) const {
    if (!valid(bone)) return IDENTITY;
    if (dirty_) {
        // Parents come before their children, so one pass in order is enough.
        global_.resize(bones_.size());
        for (size_t i = 0; i < bones_.size(); ++i) {
            const Bone& b = bones_[i];
            // The override is already in global space, so neither the parent nor the bone's own
            // pose takes part in it.
            if (b.overridden) {
                global_[i] = b.override_pose;
                continue;
            }
            Transform3D local = trs_transform(b.position, b.rotation, b.scale);
            // The parent's entry was filled earlier in this pass. With no rotation or scale, a
            // bone at (0, 1, 0) under a parent at (0, 2, 0) ends up at (0, 3, 0).
            global_[i] = b.parent >= 0 ? global_[size_t(b.parent)] * local : local;
        }
        dirty_ = false;
    }
    return global_[size_t(bone)];
}

void Skeleton3D::set_bone_global_pose_override(int bone, const Transform3D& pose) {
    if (!valid(bone)) return;
    bones_[size_t(bone)].overridden = true;
    // Stays in force through later pose changes until the overrides are cleared; the bone's own
    // pose is still stored underneath and shows again then.
    bones_[size_t(bone)].override_pose = pose;
    pose_changed();
}

void Skeleton3D::clear_bone_global_pose_overrides() {
    for (Bone& b : bones_) b.overridden = false;
    pose_changed();
}

bool Skeleton3D::has_bone_global_pose_override(int bone) const {
    return valid(bone) && bones_[size_t(bone)].overridden;
}

void Skeleton3D::pose_changed() {
    dirty_ = true;
    // Counts changes, not recomputations, so it also moves on when a setter stores the value that
    // was already there.
    ++version_;
}

}  // namespace engine
