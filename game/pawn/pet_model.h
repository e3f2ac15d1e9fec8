#pragma once
#include <memory>
#include <string>

#include "game/core/records.h"

namespace engine {
class Model;
}  // namespace engine

namespace grivvy {

class PetPawn;

/// The imported-model look of a pet: the species' `body.model` (a .glb file in the game
/// folder) instanced as "Model" under the pet's "Visual", with head, tail and mouth markers
/// and, when the species names its clips in `body.anim`, a speed-driven idle, walk and run
/// blend. Like `PetLook` it is never instantiated; models are loaded once per run and shared.
class PetModel {
  public:
    /// Walk and top speed of the blend when `body.anim` leaves them out (m/s).
    static constexpr float WALK_SPEED = 5.0f;
    static constexpr float RUN_SPEED = 10.5f;

    PetModel() = delete;

    /// Builds the model look under `pawn.visual` and fills the rig fields; false (the plush look
    /// takes over) when the species names no model, the file is missing or it is refused (a
    /// refused file says why once per run, on the "[Model]" line).
    static bool build(PetPawn& pawn, const Json& body, float length, float height, float width,
                      float leg_len);

    /// The model at a path of the game folder, loaded on first use; null when the path is no
    /// plain relative path to a .glb, the file is missing, or it is refused.
    static std::shared_ptr<const engine::Model> load(const std::string& path);
};

}  // namespace grivvy
