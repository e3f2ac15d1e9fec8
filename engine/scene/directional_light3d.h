#pragma once
#include "engine/scene/light3d.h"

namespace engine {

/// Light from far away along one direction: the sun. The sky draws its disc where it shines
/// from.
class DirectionalLight3D : public Light3D {
  public:
    explicit DirectionalLight3D(std::string name = "DirectionalLight3D")
        : Light3D(std::move(name)) {}

    /// Shadows are drawn up to this distance from the camera (metres).
    float shadow_max_distance() const { return shadow_max_distance_; }
    void set_shadow_max_distance(float d) { shadow_max_distance_ = d; }
    /// The apparent size of the sun's disc (degrees); it also softens shadows.
    float angular_distance() const { return angular_distance_; }
    void set_angular_distance(float degrees) { angular_distance_ = degrees; }

  private:
    float shadow_max_distance_ = 100.0f;
    float angular_distance_ = 0.0f;
};

}  // namespace engine
