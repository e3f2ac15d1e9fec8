#pragma once
#include <memory>
#include <string>

#include "engine/core/color.h"
#include "game/core/records.h"

namespace engine {
class ImageTexture;
class Mesh;
class StandardMaterial3D;
}  // namespace engine

namespace grivvy {

class PetPawn;

/// The plush look of a pet: a soft toy of rounded primitive meshes (torso, head with eyes,
/// nose and tongue, ears, four legs, a tail) built once under the pet's "Visual" node, which
/// fills the pet's rig fields for the animation, the verbs and the dressing-up features. It is
/// never instantiated: `build` is the whole of it, and the meshes and the fur texture it makes
/// are shared by every pet for the whole run.
class PetLook {
  public:
    /// Radial segments and rings of every sphere of the look.
    static constexpr int SEGS = 20;
    static constexpr int RINGS = 10;

    PetLook() = delete;

    /// Builds the look under `pawn.visual` from the species' `body` record and its sizes
    /// (metres), and fills the pet's rig fields.
    static void build(PetPawn& pawn, const Json& body, float length, float height, float width,
                      float leg_len);

    // ---- the run-wide caches (also used by the pet's zoomies puffs) ----
    /// A sphere of radius `r` (keyed "sphere:%.3f").
    static std::shared_ptr<engine::Mesh> sphere(float r);
    /// A capsule of radius `r`, `h` tall in all (at least 2r; keyed "capsule:%.3f:%.3f").
    static std::shared_ptr<engine::Mesh> capsule(float r, float h);
    /// A cone with bottom radius `r` and height `h` (keyed "cone:%.3f:%.3f").
    static std::shared_ptr<engine::Mesh> cone(float r, float h);
    /// The grey fur noise texture, made on first use.
    static std::shared_ptr<engine::ImageTexture> fur_texture();
    /// A fur material of `color`: textured, triplanar, rough, with a soft rim light.
    static std::shared_ptr<engine::StandardMaterial3D> fur_material(engine::Color color);
    /// A plain material (eyes, nose, tongue).
    static std::shared_ptr<engine::StandardMaterial3D> plain_material(engine::Color color,
                                                                      float roughness,
                                                                      bool unshaded = false);
};

}  // namespace grivvy
