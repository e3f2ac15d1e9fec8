#pragma once
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// One animation clip: keyed tracks that move bones (or nodes) by name. A track keys one of a
/// target's position, rotation or scale at ascending times and is sampled in steps or
/// linearly between keys (rotations by spherical interpolation).
class Animation {
  public:
    enum class Path { Position, Rotation, Scale };
    enum class Interpolation { Step, Linear };

    struct Track {
        /// The bone (or node) the track moves.
        std::string target;
        Path path = Path::Position;
        Interpolation interpolation = Interpolation::Linear;
        /// Key times (s), ascending.
        std::vector<float> times;
        /// One value per key: x, y, z for positions and scales, a quaternion (x, y, z, w)
        /// for rotations.
        std::vector<glm::vec4> values;
    };

    std::string name;
    /// Length (s): where the clip ends, or starts over when it loops.
    float length = 0.0f;
    bool loop = false;
    std::vector<Track> tracks;

    /// The track's value at `time` (s): the first key before it, the last after it; a track
    /// without keys gives zero.
    static glm::vec4 sample(const Track& track, float time);
    /// Where a clip of `length` is after playing `time` seconds: wrapped when it loops, else
    /// held at its end.
    static float place(float time, float length, bool loop);
};

}  // namespace engine
