/*
 * Turns an environment into the ambient, tone and fog values of the frame block, draws the
 * procedural sky and runs the screen passes that finish a view. setup_environment fills the block
 * before the view's scene is drawn; draw_sky later reads the sun's direction and colour back from
 * the same block. After the scene, ssao_pass writes the first occlusion texture, blur_pass reads
 * it and writes the second, and post_pass combines that with the scene colour. The three must run
 * in this order for each view, since each reads what the one before it wrote.
 */
#include "engine/render/internal/renderer_impl.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/math.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/environment.h"

namespace engine {

namespace {

using Impl = Renderer::Impl;

// The procedural sky's colour toward `dir` (linear), without the sun's disc; the sky shader
// draws the same.
struct SkyLook {
    // The colours are already linear when stored here. `energy` is applied after the gradient is
    // mixed, so it scales sky and ground alike.
    glm::vec3 top, horizon, ground_horizon, ground_bottom;
    float curve, ground_curve, energy;
};

glm::vec3 sky_color(const SkyLook& s, glm::vec3 dir) {
    // The arc sine makes the gradient even in angle, not in height: -1 is straight down, 0 the
    // horizon, 1 straight up. The clamp matters because rounding can push a unit vector's y just
    // past 1, where asin gives NaN.
    float elevation = std::asin(std::clamp(dir.y, -1.0f, 1.0f)) / (math::PI * 0.5f);
    glm::vec3 c;
    // The power is 1 at the horizon and falls to 0 at the pole, and a smaller curve keeps the
    // horizon colour in a thinner band. With curve 0.15 and elevation 0.1 it is 0.9^6.67, about
    // 0.5, so the sky is already halfway to the top colour. The floor of 1e-3 avoids dividing by a
    // zero curve.
    if (elevation >= 0)
        c = glm::mix(s.top, s.horizon, std::pow(1.0f - elevation, 1.0f / std::max(s.curve, 1e-3f)));
    else
        c = glm::mix(s.ground_bottom, s.ground_horizon,
                     std::pow(1.0f + elevation, 1.0f / std::max(s.ground_curve, 1e-3f)));
    return c * s.energy;
}

// The light the sky casts on surfaces facing up, sideways and down: cosine-weighted sums over
// a spread of directions.
void sky_ambient(const SkyLook& s, glm::vec3& up, glm::vec3& side, glm::vec3& down) {
    constexpr int N = 96;
    glm::vec3 sums[3]{glm::vec3(0), glm::vec3(0), glm::vec3(0)};
    float weights[3]{0, 0, 0};
    // One sideways normal is enough: the sky's colour depends on height alone, so each horizontal
    // direction would gather about the same light.
    const glm::vec3 normals[3]{{0, 1, 0}, {1, 0, 0}, {0, -1, 0}};
    for (int i = 0; i < N; ++i) {
        // Equal steps in y cut the sphere into bands of equal area, so no direction needs a weight
        // for its density. The samples run from y = 0.99 down to -0.99 and never sit on a pole,
        // while the fixed turn in `a` winds them round in a spiral.
        float y = 1.0f - (i + 0.5f) * 2.0f / N;
        float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        float a = i * 2.3999632f;
        glm::vec3 d(std::cos(a) * r, y, std::sin(a) * r);
        glm::vec3 c = sky_color(s, d);
        for (int k = 0; k < 3; ++k) {
            float w = std::max(0.0f, glm::dot(d, normals[k]));
            sums[k] += c * w;
            weights[k] += w;
        }
    }
    // Dividing by the summed cosines makes this an average: a sky of one colour gives back exactly
    // that colour, whatever the sample count.
    up = sums[0] / std::max(weights[0], 1e-4f);
    side = sums[1] / std::max(weights[1], 1e-4f);
    down = sums[2] / std::max(weights[2], 1e-4f);
}

SkyLook sky_look(const ProceduralSky& s) {
    return {Impl::linear(s.top_color),
            Impl::linear(s.horizon_color),
            Impl::linear(s.ground_horizon_color),
            Impl::linear(s.ground_bottom_color),
            s.curve,
            s.ground_curve,
            std::max(s.energy, 0.0f)};
}

}  // namespace

// Needs no GL state and writes only to `block`. render_view later tests the fog's alpha written
// here to choose the shader variant, so this must run before the variant bits are built.
void Renderer::Impl::setup_environment(const Environment& env, FrameBlock& block) {
    glm::vec3 up(0), side(0), down(0);
    float energy = std::max(env.ambient_light_energy, 0.0f);
    glm::vec3 flat = linear(env.ambient_light_color);
    switch (env.ambient_source) {
        case Environment::AmbientSource::Disabled:
            break;
        case Environment::AmbientSource::Color:
            up = side = down = flat * energy;
            break;
        case Environment::AmbientSource::Sky:
            if (env.sky) {
                SkyLook look = sky_look(*env.sky);
                sky_ambient(look, up, side, down);
                // The contribution blends from the flat colour (0) to the sky's light (1), and the
                // ambient energy scales the result either way. At 0.25 a surface gets three
                // quarters flat colour and one quarter sky.
                float k = math::clamp01(env.ambient_light_sky_contribution);
                up = glm::mix(flat, up, k) * energy;
                side = glm::mix(flat, side, k) * energy;
                down = glm::mix(flat, down, k) * energy;
            } else {
                // Without a sky resource there is nothing to sample, so the flat colour is used in
                // full, as in the Color case.
                up = side = down = flat * energy;
            }
            break;
    }
    block.amb_up = glm::vec4(up, 0);
    block.amb_side = glm::vec4(side, 0);
    block.amb_down = glm::vec4(down, 0);
    block.tone = glm::vec4(std::max(env.tonemap_exposure, 0.0f), env.tonemap_white,
                           env.tonemap_mode == Environment::ToneMapper::Filmic ? 1.0f : 0.0f, 0.0f);
    // Density travels in alpha, and an all-zero vector means no fog.
    block.fog = env.fog_enabled && env.fog_density > 0
                    ? glm::vec4(linear(env.fog_light_color), env.fog_density)
                    : glm::vec4(0);
}

// The caller must make sure that `env.sky` is set, as it is dereferenced unchecked. Expects the
// scene framebuffer and the view's depth function to be in place.
void Renderer::Impl::draw_sky(const ViewSetup& v, const Environment& env, const FrameBlock& block) {
    const ProceduralSky& s = *env.sky;
    SkyLook look = sky_look(s);
    glUseProgram(sky.id());
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // Depth is tested but not written: pixels covered by opaque surfaces are rejected, and the
    // depth buffer keeps just the geometry for later draws and the occlusion pass.
    glDepthMask(GL_FALSE);
    // This is the plain projection, not the block's copy, which may be flipped for reversed depth.
    glm::mat4 inv = glm::inverse(v.view_proj);
    glUniformMatrix4fv(sky.location("u_inv_view_proj"), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(sky.location("u_top"), 1, glm::value_ptr(look.top));
    glUniform3fv(sky.location("u_horizon"), 1, glm::value_ptr(look.horizon));
    glUniform3fv(sky.location("u_ground_horizon"), 1, glm::value_ptr(look.ground_horizon));
    glUniform3fv(sky.location("u_ground_bottom"), 1, glm::value_ptr(look.ground_bottom));
    // The first directional light is the sun the sky shows.
    glm::vec4 sun(0, 1, 0, 0);
    glm::vec3 sun_color(0);
    float glow = 0.0f;
    if (block.counts.x > 0) {
        // setup_lights puts the shadowed sun in slot 0, so when v.sun is set it is the same light
        // as dir_dir[0]. The w component holds half the angular size in radians: 0.5 degrees
        // across becomes about 0.0044.
        const DirectionalLight3D* first = v.sun;
        sun = glm::vec4(
            glm::vec3(block.dir_dir[0]),
            first ? math::deg_to_rad(std::max(first->angular_distance(), 0.0f)) * 0.5f : 0.0f);
        sun_color = glm::vec3(block.dir_color[0]);
        glow = math::deg_to_rad(std::max(s.sun_angle_max, 0.0f));
    }
    glUniform4f(sky.location("u_curves"), s.curve, s.ground_curve, glow, s.sun_curve);
    glUniform4fv(sky.location("u_sun"), 1, glm::value_ptr(sun));
    glUniform3fv(sky.location("u_sun_color"), 1, glm::value_ptr(sun_color));
    glUniform1f(sky.location("u_energy"), look.energy);
    glUniform1f(sky.location("u_fog_affect"), env.fog_sky_affect);
    draw_fullscreen();
    // Writes must be on again, because a later glClear of depth obeys this mask.
    glDepthMask(GL_TRUE);
}

// A pass over all of `fbo`'s pixels: no depth test, blending or culling.
void Renderer::Impl::begin_screen_pass(GLuint fbo, glm::ivec2 size) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

void Renderer::Impl::ssao_pass(const ViewFinish& f) {
    const Target& t = *f.target;
    const glm::mat4& proj = f.proj;
    begin_screen_pass(t.ao_fbo[0], t.ao_size);
    glUseProgram(ssao.id());
    ssao.set_sampler("u_depth", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.scene_depth);
    // For a perspective projection these four entries are enough to turn depth and screen position
    // back into a view-space point. With a 90 degree field of view proj[1][1] is 1, so the radius
    // factor below is 0.5: one metre at 1 m covers half the height.
    glUniform4f(ssao.location("u_proj"), proj[0][0], proj[1][1], proj[2][2], proj[3][2]);
    // Half the projection's vertical scale: uv of the height per metre at 1 m.
    glUniform1f(ssao.location("u_radius_uv"), proj[1][1] * 0.5f);
    glUniform1f(ssao.location("u_aspect"), float(t.render_size.x) / float(t.render_size.y));
    draw_fullscreen();
}

void Renderer::Impl::blur_pass(const ViewFinish& f) {
    const Target& t = *f.target;
    begin_screen_pass(t.ao_fbo[1], t.ao_size);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(blur.id());
    blur.set_sampler("u_source", 0);
    glBindTexture(GL_TEXTURE_2D, t.ao_tex[0]);
    // The step is one texel of the occlusion texture, which can be smaller than the scene.
    glUniform2f(blur.location("u_texel"), 1.0f / t.ao_size.x, 1.0f / t.ao_size.y);
    draw_fullscreen();
}

void Renderer::Impl::post_pass(const ViewFinish& f) {
    const Target& t = *f.target;
    const Environment& env = *f.env;
    const bool ao = f.ao;
    begin_screen_pass(f.out_fbo, f.out_size);
    glDepthMask(GL_FALSE);
    glUseProgram(post.id());
    post.set_sampler("u_color", 0);
    post.set_sampler("u_ao", 1);
    glActiveTexture(GL_TEXTURE1);
    // Without occlusion the unit is unbound, and u_use_ao below tells the shader to ignore it.
    glBindTexture(GL_TEXTURE_2D, ao ? t.ao_tex[1] : 0);
    // Unit 0 is selected last on purpose: the glTexParameteri calls below act on the active unit,
    // so they must find the scene colour there.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.scene_color);
    // One texel a pixel when the scene is drawn at the screen's size: no filtering to pay.
    const GLint filter = t.render_size == f.out_size ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glUniform1i(post.location("u_use_ao"), ao ? 1 : 0);
    glUniform1i(post.location("u_adjust"), env.adjustment_enabled ? 1 : 0);
    glUniform3f(post.location("u_bcs"), env.adjustment_brightness, env.adjustment_contrast,
                env.adjustment_saturation);
    draw_fullscreen();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

}  // namespace engine
