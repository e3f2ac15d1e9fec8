#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/color.h"

namespace engine {
class StandardMaterial3D;
}

namespace grivvy {

class PetPawn;

/// The dye of one pet's coat. At the first dye it picks the coat's parts: the tintable
/// materials of the look (those the element state collected, else the whole-node materials)
/// that have the torso's coat colour, each with its own colour before the dye. From then on a
/// dye recolours exactly those, and undyeing gives each its own colour back, so a part that
/// only happens to have the dye's colour is never touched.
class CoatDye {
  public:
    /// Two colours within this sum of red, green and blue differences count as one.
    static constexpr float SAME_COLOR = 0.02f;

    /// Dyes the coat `target`, or undyes it with none. False, with nothing changed, when the
    /// pet has no coat material to dye (a torso without a standard whole-node material, or a
    /// coat too dark for the element state to tint) or an undyed coat is undyed.
    bool apply(PetPawn& pet, std::optional<engine::Color> target);
    /// Whether the coat wears a dye now.
    bool dyed() const { return dyed_; }
    /// How many materials the dye recolours (0 before the first dye).
    size_t part_count() const { return parts_.size(); }

    static bool same(engine::Color a, engine::Color b);

  private:
    struct Part {
        std::shared_ptr<engine::StandardMaterial3D> material;
        engine::Color before;  ///< its colour before the first dye
    };
    bool choose_parts(PetPawn& pet, engine::StandardMaterial3D& coat);

    std::vector<Part> parts_;
    bool chosen_ = false;
    bool dyed_ = false;
};

}  // namespace grivvy
