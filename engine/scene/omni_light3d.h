#pragma once
#include "engine/scene/light3d.h"

namespace engine {

/// A point light shining every way within a range (a lamp).
class OmniLight3D : public Light3D {
  public:
    explicit OmniLight3D(std::string name = "OmniLight3D") : Light3D(std::move(name)) {}

    /// Metres beyond which it lights nothing.
    float range() const { return range_; }
    void set_range(float r) { range_ = r; }
    /// How fast it fades with distance: 1 is smooth, higher falls off sooner.
    float attenuation() const { return attenuation_; }
    void set_attenuation(float a) { attenuation_ = a; }

  private:
    float range_ = 5.0f;
    float attenuation_ = 1.0f;
};

}  // namespace engine
