#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/image.h"

namespace engine {

/// Fractal noise for textures made at run time. Images are seamless: the picture is sampled
/// from 4D noise on a torus, so its left and right edges and its top and bottom edges continue
/// each other, and its values are stretched to fill 0..1 over the image.
struct Noise {
    enum class Type {
        /// Smooth rolling blobs (simplex noise).
        SimplexSmooth,
        /// Cell-like pattern: the distance to the nearest scattered point.
        Cellular,
    };

    Type type = Type::SimplexSmooth;
    int seed = 0;
    /// Features per pixel of the image (0.1 gives blobs about ten pixels apart).
    float frequency = 0.01f;
    /// Layers of ever finer detail (at least 1, at most 12).
    int octaves = 5;
    /// Frequency factor from one octave to the next.
    float lacunarity = 2.0f;
    /// Strength factor from one octave to the next.
    float gain = 0.5f;

    /// width x height values in 0..1, rows top to bottom, tileable in both directions.
    std::vector<float> seamless_values(int width, int height) const;
    /// The same values as a grey, opaque image.
    Image seamless_image(int width, int height) const;
};

}  // namespace engine
