#pragma once
#include <memory>

#include "engine/core/color.h"

namespace engine {

/// A sky drawn from colours: a gradient from the top down to the horizon, and from the ground's
/// horizon down to its bottom, with the sun's disc where the first directional light shines
/// from.
struct ProceduralSky {
    Color top_color{0.385f, 0.454f, 0.55f};
    Color horizon_color{0.646f, 0.656f, 0.67f};
    /// How fast the top colour gives way to the horizon's (lower is a sharper band).
    float curve = 0.15f;
    Color ground_horizon_color{0.646f, 0.656f, 0.67f};
    Color ground_bottom_color{0.2f, 0.169f, 0.133f};
    float ground_curve = 0.02f;
    /// Angle from the sun's centre where its glow has faded out (degrees).
    float sun_angle_max = 30.0f;
    /// How fast the glow fades toward `sun_angle_max`.
    float sun_curve = 0.15f;
    float energy = 1.0f;
};

/// The look of the whole 3D world: background, ambient light, fog, tone mapping, ambient
/// occlusion and colour adjustments. Plain data shared by the WorldEnvironment that shows it;
/// the renderer reads it every frame.
struct Environment {
    enum class Background { Color, Sky };
    enum class AmbientSource { Color, Sky, Disabled };
    enum class ToneMapper { Linear, Filmic };

    Background background = Background::Sky;
    /// The background with `Background::Color` (and where there is no sky).
    Color background_color{0.3f, 0.3f, 0.3f};
    std::shared_ptr<ProceduralSky> sky = std::make_shared<ProceduralSky>();

    AmbientSource ambient_source = AmbientSource::Sky;
    Color ambient_light_color = colors::BLACK;
    float ambient_light_energy = 1.0f;
    /// With a sky source: how much of the ambient light comes from the sky (0..1) rather than
    /// from `ambient_light_color`.
    float ambient_light_sky_contribution = 1.0f;

    ToneMapper tonemap_mode = ToneMapper::Linear;
    float tonemap_exposure = 1.0f;
    float tonemap_white = 1.0f;

    /// Screen-space ambient occlusion.
    bool ssao_enabled = false;

    /// Exponential distance fog.
    bool fog_enabled = false;
    Color fog_light_color{0.518f, 0.553f, 0.608f};
    float fog_density = 0.01f;
    /// How much the sky is fogged (0: not at all).
    float fog_sky_affect = 1.0f;

    /// Brightness, contrast and saturation applied last (1 leaves each as it is).
    bool adjustment_enabled = false;
    float adjustment_brightness = 1.0f;
    float adjustment_contrast = 1.0f;
    float adjustment_saturation = 1.0f;
};

}  // namespace engine
