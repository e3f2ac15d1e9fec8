/*
 * Draws one camera's view of a world into its target and queues the screen work that completes it.
 * plan_shared_shadow first decides for the frame whether nearby views use one shadow map;
 * render_view then sets up lights and environment, gathers and uploads the draws, renders shadows
 * and scene, and appends a ViewFinish. finish_views runs the queued occlusion, blur and post
 * passes. The draw lists and light list are members reused by each view, so views must be rendered
 * one after another.
 */
#include "engine/render/internal/renderer_impl.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/omni_light3d.h"
#include "engine/scene/render_world.h"
#include "engine/scene/sub_viewport.h"
#include "engine/scene/viewport.h"

namespace engine {

void Renderer::Impl::render_view(RenderWorld& world, Viewport& viewport, Target& t, GLuint out_fbo,
                                 glm::ivec2 out_size, std::vector<ViewFinish>& finish,
                                 bool shares_shadow) {
    Camera3D* camera = viewport.camera();
    const Environment* env = world.environment();
    // Static because the ViewFinish queued below keeps a pointer to the environment after this
    // call returns.
    static const Environment fallback_env = [] {
        Environment e;
        e.ambient_source = Environment::AmbientSource::Color;
        e.ambient_light_color = Color(0.25f, 0.25f, 0.25f);
        return e;
    }();
    if (!env) env = &fallback_env;
    // A view without a camera is just cleared to black. It queues no finish entry, so no post pass
    // draws old scene contents over it.
    if (!camera) {
        glBindFramebuffer(GL_FRAMEBUFFER, out_fbo);
        glViewport(0, 0, out_size.x, out_size.y);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    glm::ivec2 rsize = viewport.render_size();
    // The shape comes from the viewport's size, not from the render size, so rendering at a
    // reduced scale does not distort the picture.
    float aspect = float(viewport.size().x) / float(viewport.size().y);
    bool ao = env->ssao_enabled;
    float ao_scale = std::clamp(server.settings().ssao_scale, 0.25f, 1.0f);
    ensure_scene(t, rsize, ao, ao_scale);

    ViewSetup v;
    v.env = env;
    v.target = &t;
    v.shadow_target = shares_shadow ? &shared_shadow.target : &t;
    // A shared map drawn by an earlier view of the frame is only read.
    const bool reuse_shadow = shares_shadow && shared_shadow.drawn;
    v.view = camera->view();
    v.proj = camera->projection(aspect);
    v.view_proj = v.proj * v.view;
    Transform3D eye = camera->global_transform().orthonormalized();
    v.eye = eye.origin;
    v.forward = eye.forward();

    FrameBlock block{};
    block.view_proj = v.view_proj;
    if (reversed_z) {
        // Depth = (1 - ndc z) / 2: the near plane at 1, the far one at 0.
        glm::mat4 flip(1.0f);
        // Gives z' = 0.5w - 0.5z: z = -w becomes w, and z = w becomes 0. Only the block's matrix
        // is flipped; v.view_proj keeps the usual range for the frustum and the sky.
        flip[2][2] = -0.5f;
        flip[3][2] = 0.5f;
        block.view_proj = flip * v.view_proj;
    }
    block.camera_pos = glm::vec4(v.eye, 1.0f);
    v.frustum = Frustum::from_matrix(v.view_proj);
    // Pixels covered by one metre at a distance of one metre: 1080 rows with a 90 degree field of
    // view give 540.
    v.focal_pixels = float(rsize.y) * 0.5f / std::tan(glm::radians(camera->fov()) * 0.5f);
    // Must follow the frustum, which setup_lights uses to cull omni lights.
    setup_lights(world, *camera, v, block);
    setup_environment(*env, block);
    // Built after both setup calls, because it reads the light count and the fog they wrote.
    v.variant_bits = (std::min(block.counts.x, 3) << DIR_SHIFT) | (v.shadows ? SHADOWS : 0) |
                     (block.fog.a > 0 ? FOG : 0);

    // The lists still hold the previous view's contents; without clearing them, its objects would
    // be drawn again here.
    visible.clear();
    world.collect_visible(*camera, aspect, visible);
    objects += int(visible.size());
    stream.clear();
    joint_rows.clear();
    label_stream.clear();
    opaque.clear();
    transparent.clear();
    on_top.clear();
    casters.clear();
    still_casters.clear();
    labels_.clear();
    gather(v, *camera);
    // Casters are needed only when this view draws the map itself, so a reused map skips the work.
    if (v.shadows && !reuse_shadow) gather_casters(world, v);
    upload_streams();

    glBindBuffer(GL_UNIFORM_BUFFER, frame_ubo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameBlock), &block);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, frame_ubo);

    // The state a view starts from, whatever the last view's scene left.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    if (v.shadows && reuse_shadow) {
        v.shadow_sampled = shared_shadow.sampled;
    } else if (v.shadows) {
        shadow_pass(v, block);
        // The first sharing view publishes its result, and later views of the frame take the
        // branch above.
        if (shares_shadow) {
            shared_shadow.drawn = true;
            shared_shadow.sampled = v.shadow_sampled;
        }
    }

    glBindFramebuffer(GL_FRAMEBUFFER, t.scene_fbo);
    glViewport(0, 0, rsize.x, rsize.y);
    // glClear obeys the write masks, so a mask left off by earlier drawing would leave old depth
    // or colour behind.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The background colour is shown as it is, like the App's clear colour.
    Color bg = env->background == Environment::Background::Color || !env->sky
                   ? env->background_color
                   : colors::BLACK;
    glClearColor(bg.r, bg.g, bg.b, 1);
    // With reversed depth the far plane is 0, so the buffer is cleared to 0 and the comparison
    // below becomes GEQUAL. The clear value goes back to 1 straight after, for passes that use
    // ordinary depth.
    if (reversed_z) {
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        glClearDepth(0.0);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, v.shadows ? v.shadow_sampled : 0);
    glActiveTexture(GL_TEXTURE0);

    glDepthFunc(reversed_z ? GL_GEQUAL : GL_LEQUAL);
    // No real count is -1, so a value left by the previous view cannot match.
    bound_omni_count = -1;
    draw_list(opaque);
    // The sky follows the opaque surfaces so that covered pixels are rejected by depth, and
    // precedes the transparent ones so that they blend over it.
    if (env->background == Environment::Background::Sky && env->sky) draw_sky(v, *env, block);
    // A see-through surface lying on an opaque one (a ghost's floor on the lawn) shows over it:
    // the float depth buffer would otherwise split their equal depths pixel by pixel.
    if (reversed_z) {
        // In reversed depth a positive offset moves a surface nearer.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(0.0f, 8.0f);
    }
    draw_list(transparent);
    glDisable(GL_POLYGON_OFFSET_FILL);
    draw_list(on_top);
    if (reversed_z) {
        // Clip range and depth function return to the GL defaults used outside the scene pass,
        // such as by the next view's shadow map.
        glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        glDepthFunc(GL_LEQUAL);
    }

    // Holds pointers to the target and environment, which must both stay alive until finish_views
    // has run.
    finish.push_back({&t, env, v.proj, ao, out_fbo, out_size});
}

// Works stage by stage over all the views, not view by view. Each view still gets its own
// occlusion before its blur, and its blur before its post pass.
void Renderer::Impl::finish_views(const std::vector<ViewFinish>& finish) {
    for (const ViewFinish& f : finish)
        if (f.ao) ssao_pass(f);
    for (const ViewFinish& f : finish)
        if (f.ao) blur_pass(f);
    for (const ViewFinish& f : finish) post_pass(f);
    glFlush();  // the finished views are filled while the interface is set up
}

void Renderer::Impl::setup_lights(RenderWorld& world, const Camera3D& camera, ViewSetup& v,
                                  FrameBlock& block) {
    omnis.clear();
    int dirs = 0;
    for (Light3D* light : world.lights()) {
        // Hidden or unlit lights take no slot, so they cannot use up the directional limit.
        if (!light->is_visible_in_tree() || light->energy() <= 0) continue;
        glm::vec3 color = linear(light->color()) * light->energy();
        if (auto* sun = dynamic_cast<DirectionalLight3D*>(light)) {
            if (dirs == MAX_DIRECTIONAL) continue;
            // The shadowed sun goes first: the shaders shadow light 0 only.
            int slot = dirs;
            if (!v.sun && sun->shadow_enabled()) {
                slot = 0;
                // If a plain light holds slot 0 when the shadowed sun arrives with dirs = 1, the
                // plain one is copied to slot 1 and the sun takes slot 0. Later shadowed lights
                // are added at the end as unshadowed ones, since v.sun is already set.
                if (dirs > 0) {
                    block.dir_dir[dirs] = block.dir_dir[0];
                    block.dir_color[dirs] = block.dir_color[0];
                }
                v.sun = sun;
            }
            // Negated, so the stored vector points from the surface toward the light.
            block.dir_dir[slot] = glm::vec4(-sun->direction(), 0);
            block.dir_color[slot] = glm::vec4(color, 0);
            ++dirs;
        } else if (auto* omni = dynamic_cast<OmniLight3D*>(light)) {
            float range = omni->range();
            // Written as a negation so that a NaN range is rejected as well.
            if (!(range > 0)) continue;
            glm::vec3 p = omni->global_position();
            // Tests the box around the light's sphere: range 3 gives a cube 6 wide centred on the
            // light.
            if (!v.frustum.intersects(AABB(p - glm::vec3(range), glm::vec3(range * 2)))) continue;
            omnis.push_back({p, range, color, std::max(omni->attenuation(), 0.0f)});
        }
    }
    block.counts = glm::ivec4(dirs, 0, 0, 0);
    int map_size = std::clamp(server.settings().shadow_map_size, 0, 8192);
    const bool shared = v.shadow_target == &shared_shadow.target;
    // A map size of 0 turns shadows off. Views that share a map all pass the same centre and
    // spread, so their fit does not depend on which one draws first; other views fit around their
    // own eye.
    if (v.sun && map_size > 0)
        fit_shadow(camera, *v.sun, map_size, shared ? shared_shadow.centre : v.eye,
                   shared ? shared_shadow.spread : 0.0f, v, block);
}

// Must run before the frame's views are rendered: it resets `drawn`, without which a view would
// reuse the last frame's map.
void Renderer::Impl::plan_shared_shadow(RenderWorld& world,
                                        const std::vector<SubViewport*>& views) {
    shared_shadow.on = false;
    shared_shadow.drawn = false;
    shared_shadow.sampled = 0;
    std::vector<glm::vec3> eyes;
    for (const SubViewport* sub : views)
        if (const Camera3D* camera = sub->camera()) eyes.push_back(camera->global_position());
    if (eyes.size() < 2) return;
    glm::vec3 centre(0.0f);
    for (glm::vec3 e : eyes) centre += e;
    // The centre is the mean eye position and the spread the largest distance from it: two eyes 10
    // m apart give a spread of 5.
    centre /= float(eyes.size());
    float spread = 0.0f;
    for (glm::vec3 e : eyes) spread = std::max(spread, glm::distance(e, centre));
    // Views far apart keep maps of their own: one map over all of them would blur.
    float reach = 0.0f;
    for (Light3D* light : world.lights())
        if (auto* sun = dynamic_cast<DirectionalLight3D*>(light); sun && sun->shadow_enabled())
            reach = std::max(reach, sun->shadow_max_distance());
    // The allowed spread grows with the longest shadow distance of the shadowed suns. With no such
    // sun the reach is 0 and separate eyes do not share.
    if (spread > reach * SHADOW_SHARE_SPREAD) return;
    shared_shadow.on = true;
    shared_shadow.centre = centre;
    shared_shadow.spread = spread;
}

}  // namespace engine
