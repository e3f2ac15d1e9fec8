#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node3d.h"
#include "engine/scene/transform.h"

namespace engine {

class RigidBody3D;
class Skeleton3D;

/// A ragdoll of a skeleton's bones, a child of the `Skeleton3D` it moves. Each bone bound to it
/// gets a physical bone: a rigid body with a sphere shape halfway along the bone, jointed by a
/// cone-twist joint at the bone's start to the physical bone of its nearest bound ancestor (a
/// bone with none hangs free). Until the simulation starts the bodies take no part in physics;
/// once it runs, the bodies' places pose their bones every frame.
class PhysicalBoneSimulator3D : public Node3D {
  public:
    /// Collision layer and mask of the bodies: they meet the world, not each other.
    static constexpr uint32_t LAYER = 4, MASK = 1;
    /// The joints' swing and twist limits (rad).
    static constexpr float SWING_SPAN = 0.7f, TWIST_SPAN = 0.35f;

    explicit PhysicalBoneSimulator3D(std::string name = "PhysicalBoneSimulator3D");
    ~PhysicalBoneSimulator3D() override;

    /// Binds `bone` of the parent skeleton to a new physical bone named `name` (sphere of
    /// `radius` m, `mass` kg). Returns the body, or null outside a skeleton or for a bad or
    /// already bound bone.
    RigidBody3D* add_bone(int bone, const std::string& name, float radius, float mass);
    int physical_bone_count() const { return static_cast<int>(bones_.size()); }
    RigidBody3D* physical_bone(int i) const;

    /// Places every body at its bone's pose, joins them and lets them fall.
    void start_simulation();
    /// Freezes the bodies and gives the bones back to their poses.
    void stop_simulation();
    bool is_simulating() const { return simulating_; }

  protected:
    void process(double dt) override;

  private:
    struct Bound {
        int bone = -1;
        Ref<RigidBody3D> body;
        Transform3D offset;  // the body in its bone's (world) frame
    };
    Skeleton3D* skeleton() const;
    Transform3D bone_world(int bone) const;

    std::vector<Bound> bones_;
    bool simulating_ = false;
};

}  // namespace engine
