#pragma once

namespace engine {
class Node3D;
}

/// The chickens' pen in the yard's back corner east of the house: a west fence, a front fence
/// with a gate opening, the coop hut with its roof and door, and the gate on its hinge. The
/// fences and the hut are static boxes of the static world's layer; the door and the gate do
/// not collide. Everything is added under `parent`, which stands at the yard's origin.
namespace grivvy::coop_pen {

/// The gate's hinge, at the east end of the gate opening; its board reaches 1.6 m along the
/// hinge's -x. Turned 90 degrees about the vertical the gate is open, swung out into the yard.
inline constexpr float GATE_OPEN_DEG = 90.0f;

/// Builds the pen and returns the gate's hinge (made open).
engine::Node3D* build(engine::Node3D& parent);

}  // namespace grivvy::coop_pen
