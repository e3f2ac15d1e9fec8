#pragma once
#include <memory>

#include <glm/vec3.hpp>

namespace engine {
class CpuParticles3D;
class OmniLight3D;
}  // namespace engine

/// The lights and particles the day-night system adds to the world: the porch light by the
/// back door, the fireflies over the lawn and the rain over the whole yard. Each is made whole
/// and handed over before it enters the tree.
namespace grivvy::night_effects {

/// The porch light's place, by the house's back door.
inline constexpr glm::vec3 PORCH_POS{0.0f, 2.2f, -11.8f};
/// The porch light's energy when on.
inline constexpr float PORCH_ENERGY = 1.6f;

/// "PorchLight": an omni light, off, with a bulb that glows at all hours.
std::unique_ptr<engine::OmniLight3D> porch_light();
/// "Fireflies": 48 glowing specks drifting over the lawn; not emitting.
std::unique_ptr<engine::CpuParticles3D> fireflies();
/// "Rain": 1400 falling drops over the whole yard, in world coordinates; not emitting.
std::unique_ptr<engine::CpuParticles3D> rain();

}  // namespace grivvy::night_effects
