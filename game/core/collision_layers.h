#pragma once
#include <cstdint>

namespace grivvy {

/// The collision layers every body of the game sits on. Two bodies collide when either one's
/// mask holds the other's layer.
namespace layers {
inline constexpr uint32_t WORLD = 1;       ///< the static yard, built structures, the nest
inline constexpr uint32_t PROPS = 2;       ///< props and interactive fixtures
inline constexpr uint32_t PETS = 4;        ///< pets and their ragdolls
inline constexpr uint32_t CHARACTERS = 8;  ///< gardener, vendor, kid
}  // namespace layers

}  // namespace grivvy
