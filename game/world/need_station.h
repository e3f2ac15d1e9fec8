#pragma once
#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/physics/bodies.h"
#include "game/core/hooks.h"
#include "game/core/records.h"

namespace grivvy {

/// A food bowl, water bowl or pet bed: a fixture a pet bites to refill its needs, at most once
/// a second. It is an offerer that hands over nothing, and its `adverts` tell the needs and
/// autonomy of the pets (which look for stations among the world's direct children) what it
/// refills.
class NeedStation : public engine::StaticBody3D, public Offerer {
  public:
    static constexpr float COOLDOWN = 1.0f;      ///< s between two uses
    static constexpr float LABEL_ABOVE = 0.35f;  ///< m over its top

    NeedStation();
    ~NeedStation() override;

    /// Builds the station; call before it enters the tree. `shown_name` and `verb` are English
    /// keys, translated when shown; the station names itself after its translated name
    /// without blanks, which the world then replaces with its fixed node name.
    void setup(const std::string& shown_name, const Json& adverts, const std::string& verb,
               engine::Color color, glm::vec3 size);

    std::string station_name;  ///< its shown name (English key)
    std::string verb_text;     ///< its verb (English key)
    /// Motive to points, e.g. {"tummy": 35}.
    const Json& adverts() const { return *adverts_; }
    /// Time left before it can be used again (s).
    float cooldown = 0.0f;

    /// Refills the pet's needs unless it was used less than a second ago; always hands over
    /// nothing.
    engine::RigidBody3D* offer_item(PetPawn& pet) override;
    /// "[LMB / X] munch (Food Bowl)", translated.
    std::string offer_hint() override;

  protected:
    void physics_process(double dt) override;

  private:
    std::unique_ptr<Json> adverts_;
};

}  // namespace grivvy
