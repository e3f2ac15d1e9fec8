#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/os/random.h"
#include "engine/scene/noise.h"

namespace engine {
class ImageTexture;
class Mesh;
class MeshInstance3D;
class Node;
class SphereMesh;
class StandardMaterial3D;
}  // namespace engine

/// The backyard's look without image or model files: grey noise textures made at run time,
/// shared materials that tint them and map them by world position, and builders that add
/// decoration meshes to the world. Decoration only: nothing here makes a collider. The two
/// caches live for the whole run; the first call for a key decides what it holds.
namespace grivvy::yard_look {

/// Seed of the decoration's random generator, so the yard looks the same at every start.
inline constexpr uint64_t SEED = 20261020;

/// Ground areas the lawn decoration stays out of: rectangles (x, z, width, depth) with (x, z)
/// their corner of least x and z, and circles (x, radius, z).
struct KeepOut {
    std::vector<glm::vec4> rects;
    std::vector<glm::vec3> circles;

    /// Inside a rectangle (edges at the least x and z included, the others not) or nearer than
    /// the radius to a circle's centre.
    bool blocks(float x, float z) const;
};

using TexturePtr = std::shared_ptr<engine::ImageTexture>;
using MaterialPtr = std::shared_ptr<engine::StandardMaterial3D>;

// ---- textures (grey, with mipmaps, made once per key) ----

/// Seamless fractal noise of size x size px, each pixel lo + (hi - lo) x noise (0..1).
TexturePtr noise_tex(const std::string& key, int seed, float freq, float lo, float hi,
                     engine::Noise::Type type = engine::Noise::Type::SimplexSmooth, int size = 80,
                     int octaves = 3);
/// 64 x 64 px clapboard rows with a shadow under each board (key "siding").
TexturePtr siding_tex();
/// 64 x 64 px staggered roof tiles (key "roof").
TexturePtr roof_tex();

// ---- materials (made once per key) ----

/// Colour times `tex`, mapped triplanar in world space at `scale` repeats per metre.
MaterialPtr material(const std::string& key, engine::Color color, TexturePtr tex, glm::vec3 scale,
                     float rough = 0.95f);
/// An untextured material, cached by colour and roughness.
MaterialPtr plain(engine::Color color, float rough = 0.9f);
MaterialPtr grass();
MaterialPtr dirt();
MaterialPtr soil();
/// The default scale stretches the grain along the vertical axis; cached per colour and scale.
MaterialPtr wood(engine::Color color, glm::vec3 scale = {0.6f, 4.0f, 0.6f});
MaterialPtr bark();
MaterialPtr plaster(engine::Color color);
MaterialPtr siding(engine::Color color);
MaterialPtr roof();
MaterialPtr leaves(engine::Color color);
MaterialPtr stone();

// ---- helpers ----

/// A new generator seeded with SEED.
engine::os::Random rng();
/// A mesh node with `mat` as its material, at `pos`, turned by the Euler angles `rot`
/// (radians) and scaled; added to `world` and returned.
engine::MeshInstance3D* mesh_at(engine::Node& world, std::shared_ptr<engine::Mesh> mesh,
                                MaterialPtr mat, glm::vec3 pos, glm::vec3 scale = glm::vec3(1.0f),
                                glm::vec3 rot = glm::vec3(0.0f), bool shadow = true);
/// A sphere of radius r, `segments` around and half as many rings.
std::shared_ptr<engine::SphereMesh> sphere(float r, int segments = 16);

// ---- builders (each adds its meshes as direct children of `world`) ----

/// Pickets, two rails and posts with round caps from a to b along the ground.
void picket_fence(engine::Node& world, glm::vec3 a, glm::vec3 b, float height = 1.3f);
/// Up to `count` three-blade clumps scattered over the lawn outside `keep_out`.
void grass_clumps(engine::Node& world, int count, engine::os::Random& gen, const KeepOut& keep_out);
/// Up to `count` flowers in the rectangle center +- half (x, z) outside `keep_out`, each head
/// one of `colors`.
void flowers(engine::Node& world, engine::os::Random& gen, glm::vec3 center, glm::vec2 half,
             int count, const std::vector<engine::Color>& colors, const KeepOut& keep_out = {});
void bush(engine::Node& world, glm::vec3 pos, float radius, engine::os::Random& gen);
void rock(engine::Node& world, glm::vec3 pos, float r, float yaw);
/// An oval of another green on the lawn.
void patch(engine::Node& world, glm::vec3 pos, float r, engine::Color color);
/// Flat stones zigzagging along the z axis, centred on `from`.
void stepping_stones(engine::Node& world, glm::vec3 from, float length, int count = 7);
void canopy(engine::Node& world, glm::vec3 pos, engine::os::Random& gen);
void clouds(engine::Node& world);

/// Texture and material cache sizes (for checks).
size_t texture_cache_size();
size_t material_cache_size();

}  // namespace grivvy::yard_look
