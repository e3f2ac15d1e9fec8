#pragma once
#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/color.h"
#include "engine/scene/material.h"

namespace engine {

class ImageTexture;

/// The game's ordinary surface material: a lit (or unshaded) surface with an albedo colour and
/// texture, optional per-vertex colour, rim light and emission, and the blending and depth
/// settings of its draw. The final albedo is albedo_color x texture x vertex colour (when
/// used); instanced draws multiply each copy's colour in as a vertex colour.
class StandardMaterial3D : public Material {
  public:
    enum class Transparency { Disabled, Alpha };
    enum class BlendMode { Mix, Add };
    /// OpaqueOnly writes depth for opaque surfaces and not for transparent ones.
    enum class DepthDraw { OpaqueOnly, Always, Never };

    StandardMaterial3D() = default;
    explicit StandardMaterial3D(Color albedo) : albedo_color(albedo) {}

    // ---- colour ----
    /// Albedo colour; its alpha counts when the material is transparent.
    Color albedo_color = colors::WHITE;
    std::shared_ptr<ImageTexture> albedo_texture;
    /// Multiply the albedo by the vertex (or instance) colour.
    bool vertex_color_use_as_albedo = false;
    /// Vertex colours are sRGB and are turned linear before use.
    bool vertex_color_is_srgb = false;

    // ---- texture mapping ----
    /// Map the texture by position on the three axis planes instead of by uv.
    bool triplanar = false;
    /// Triplanar mapping by world position (else by the mesh's own position).
    bool world_triplanar = false;
    /// Texture repeats per metre along x, y, z (or the uv scale without triplanar).
    glm::vec3 uv_scale{1.0f};
    /// How sharply the three planes' blend follows the normal.
    float triplanar_sharpness = 1.0f;

    // ---- lighting ----
    /// No lighting: the albedo (plus emission) is the colour.
    bool unshaded = false;
    float roughness = 1.0f;
    float metallic = 0.0f;
    float specular = 0.5f;
    bool rim_enabled = false;
    /// Rim light strength (0..1).
    float rim = 1.0f;
    /// How much the rim takes the albedo's colour instead of white (0..1).
    float rim_tint = 0.5f;
    bool emission_enabled = false;
    Color emission = colors::BLACK;
    float emission_energy = 1.0f;

    // ---- drawing ----
    Transparency transparency = Transparency::Disabled;
    BlendMode blend_mode = BlendMode::Mix;
    /// Both faces drawn (no back-face culling).
    bool double_sided = false;
    /// Drawn over everything, ignoring the depth buffer.
    bool no_depth_test = false;
    DepthDraw depth_draw = DepthDraw::OpaqueOnly;

    /// Drawn in the transparent pass (sorted back to front, after opaque surfaces).
    bool is_transparent() const {
        return transparency == Transparency::Alpha || blend_mode == BlendMode::Add;
    }
    bool writes_depth() const {
        return depth_draw == DepthDraw::Always ||
               (depth_draw == DepthDraw::OpaqueOnly && !is_transparent());
    }
};

}  // namespace engine
