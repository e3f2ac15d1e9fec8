#pragma once
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node3d.h"

namespace engine {

/// The bones of a skinned model: a list of bones, each with a parent earlier in the list, a
/// rest transform and a pose (position, rotation, scale relative to its parent bone). Skinned
/// meshes and animation players point at it; a physical-bone simulator overrides the pose of
/// its bones with the bodies' places. Everything here works headless.
class Skeleton3D : public Node3D {
  public:
    explicit Skeleton3D(std::string name = "Skeleton3D") : Node3D(std::move(name)) {}

    /// Adds a bone at its rest pose; `parent` must be an earlier bone, or -1 for a root.
    /// Returns the new bone's index, or -1 when the parent is not an earlier bone.
    int add_bone(std::string name, int parent, glm::vec3 position = glm::vec3(0.0f),
                 glm::quat rotation = glm::quat(1, 0, 0, 0), glm::vec3 scale = glm::vec3(1.0f));
    int bone_count() const { return static_cast<int>(bones_.size()); }
    /// The first bone of that name, or -1.
    int find_bone(std::string_view name) const;
    /// The bone's name (empty for a bad index).
    const std::string& bone_name(int bone) const;
    /// The parent bone, or -1 for a root or a bad index.
    int bone_parent(int bone) const;
    /// The rest transform relative to the parent bone.
    Transform3D bone_rest(int bone) const;

    // ---- the pose, relative to the parent bone ----
    glm::vec3 bone_pose_position(int bone) const;
    glm::quat bone_pose_rotation(int bone) const;
    glm::vec3 bone_pose_scale(int bone) const;
    void set_bone_pose_position(int bone, glm::vec3 position);
    void set_bone_pose_rotation(int bone, glm::quat rotation);
    void set_bone_pose_scale(int bone, glm::vec3 scale);
    /// The rest position, rotation and scale (what an animation falls back to).
    glm::vec3 bone_rest_position(int bone) const;
    glm::quat bone_rest_rotation(int bone) const;
    glm::vec3 bone_rest_scale(int bone) const;
    /// Every bone back to its rest pose.
    void reset_pose();

    /// The bone's pose in the skeleton's own space (identity for a bad index).
    const Transform3D& bone_global_pose(int bone) const;
    /// Places a bone in the skeleton's space whatever its pose says (its children follow);
    /// the physical-bone simulator writes the bodies' places here.
    void set_bone_global_pose_override(int bone, const Transform3D& pose);
    void clear_bone_global_pose_overrides();
    bool has_bone_global_pose_override(int bone) const;
    /// Grows at every change of the pose.
    uint64_t pose_version() const { return version_; }

  private:
    struct Bone {
        std::string name;
        int parent = -1;
        glm::vec3 rest_position{0.0f}, position{0.0f};
        glm::quat rest_rotation{1, 0, 0, 0}, rotation{1, 0, 0, 0};
        glm::vec3 rest_scale{1.0f}, scale{1.0f};
        bool overridden = false;
        Transform3D override_pose;
    };
    bool valid(int bone) const { return bone >= 0 && bone < bone_count(); }
    void pose_changed();

    std::vector<Bone> bones_;
    mutable std::vector<Transform3D> global_;
    mutable bool dirty_ = true;
    uint64_t version_ = 1;
};

/// The transform of a position, rotation and scale.
Transform3D trs_transform(glm::vec3 position, glm::quat rotation, glm::vec3 scale);

}  // namespace engine
