#pragma once
#include <memory>

namespace engine {
class Label3D;
class Node;
class Node3D;
}  // namespace engine

/// The critters' bodies, built from boxes and flat quads: a chicken, a duck and a butterfly,
/// each added under the parent given, at its origin. The boxes of one body are drawn as one
/// mesh with vertex colours (one draw each), shared by every body of its kind; none casts a
/// shadow. Their labels face the camera, are drawn over everything and start empty.
namespace grivvy::critter_looks {

/// The parts of a chicken the system moves.
struct ChickenParts {
    engine::Node3D* head = nullptr;  ///< the head pivot (pitched to peck and nod)
    engine::Label3D* label = nullptr;
};
/// White body and tail, yellow legs, and a head pivot with head, red comb and beak; facing -z.
ChickenParts build_chicken(engine::Node3D& body);

/// A yellow duck with an orange bill, facing -z; returns its label.
engine::Label3D* build_duck(engine::Node3D& body);

/// The wing pivots of a butterfly, flapped about the body's long axis.
struct ButterflyParts {
    engine::Node3D* wing_l = nullptr;
    engine::Node3D* wing_r = nullptr;
};
/// A dark body and two wings of the colour picked by `index`.
ButterflyParts build_butterfly(engine::Node3D& body, int index);

}  // namespace grivvy::critter_looks
