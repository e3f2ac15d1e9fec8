#pragma once
#include <vector>

#include "engine/scene/transform.h"

namespace engine {

/// How a skinned mesh hangs on a skeleton. A vertex names up to four joints by their index
/// here; each joint follows one bone of the skeleton, and its inverse bind transform takes a
/// vertex from the mesh's space into that bone's space as it was when the mesh was bound.
struct Skin {
    /// Joints one skin may have: the renderer sends one matrix per joint with every draw.
    static constexpr int MAX_JOINTS = 64;

    struct Bind {
        int bone = -1;             ///< the skeleton bone the joint follows
        Transform3D inverse_bind;  ///< mesh space to the bone's bind space
        /// Distance from the bone (bind space, m) within which lies every vertex the joint
        /// moves: skinned bounds are the union of these spheres around the posed bones.
        float radius = 0.0f;
    };
    std::vector<Bind> binds;
};

}  // namespace engine
