#include "engine/render/internal/renderer_impl.h"

#include <algorithm>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/scene/camera3d.h"
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh_instance3d.h"
#include "engine/scene/render_world.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/skin.h"

namespace engine {

namespace {

// Rects (x0, y0, x1, y1) joined wherever their bounding box costs little more than the two:
// each is one blit of the shadow map, and a blit's set-up costs more than its texels.
std::vector<glm::ivec4> merged_rects(std::vector<glm::ivec4> rects) {
    constexpr int64_t SLACK = 64 * 64;  // texels a join may add
    auto area = [](const glm::ivec4& r) { return int64_t(r.z - r.x) * (r.w - r.y); };
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const glm::ivec4 u(glm::min(glm::ivec2(rects[i]), glm::ivec2(rects[j])),
                                   glm::max(glm::ivec2(rects[i].z, rects[i].w),
                                            glm::ivec2(rects[j].z, rects[j].w)));
                if (area(u) > area(rects[i]) + area(rects[j]) + SLACK) continue;
                rects[i] = u;
                rects[j] = rects.back();
                rects.pop_back();
                --j;
                joined = true;
            }
    }
    return rects;
}

}  // namespace

// Fits the sun's shadow map around everything within the shadow distance of the camera:
// a sphere about the eye (or, for views that share the map, about the middle of their eyes,
// wider by the farthest eye), so the map stays as it is while the camera turns, moved in
// steps of an eighth of the distance so that it stays put while the camera moves about.
void Renderer::Impl::fit_shadow(const Camera3D& camera, const DirectionalLight3D& sun, int map_size,
                                glm::vec3 centre, float spread, ViewSetup& v, FrameBlock& block) {
    float far = std::min(std::max(sun.shadow_max_distance(), 1.0f), camera.far());
    float step = far * SHADOW_STEP;
    // The spread too goes up in small steps: eyes that drift a little (cameras settling)
    // would otherwise move the map's edges each frame and redraw its still layer.
    const float grain = step * SHADOW_SPREAD_GRAIN;
    float radius = far + step + std::ceil(spread / grain) * grain;

    glm::vec3 dir = sun.direction();
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 light_view = glm::lookAt(glm::vec3(0), dir, up);
    glm::vec3 lc = glm::vec3(light_view * glm::vec4(centre, 1.0f));
    lc = glm::round(lc / step) * step;
    float reach = radius + SHADOW_CASTER_REACH;
    glm::mat4 ortho = glm::ortho(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius,
                                 -lc.z - reach, -lc.z + radius);
    v.light_view_proj = ortho * light_view;
    v.caster_frustum = Frustum::from_matrix(v.light_view_proj);
    v.shadows = true;
    glm::mat4 bias(0.5f);
    bias[3] = glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
    block.shadow_matrix = bias * v.light_view_proj;
    float filter =
        std::max(sun.shadow_blur(), 0.0f) * 1.25f + std::max(sun.angular_distance(), 0.0f) * 0.5f;
    block.shadow = glm::vec4(1.0f, filter / float(map_size), far * 0.85f, far);
    block.shadow_texel = glm::vec4(1.0f / float(map_size), 0, 0, 0);
    v.shadow_texels_per_metre = float(map_size) / (2.0f * radius);
    shadow_size = map_size;
}

// How many frames a caster has kept its transform and shape (0 when it changed).
int Renderer::Impl::still_frames(const GeometryInstance3D* g, const Transform3D& t, uint64_t id,
                                 uint64_t version) {
    Motion& m = motion[g];
    if (m.frame == frames) return m.still;
    bool same = m.frame + 1 == frames && m.id == id && m.version == version &&
                std::memcmp(&m.transform, &t, sizeof t) == 0;
    // Casters join the cached layer together, every few frames: each join redraws it whole.
    const bool joins = m.still == STILL_FRAMES || frames % STILL_JOIN_EVERY == 0;
    m.still = same ? std::min(m.still + 1, joins ? STILL_FRAMES : STILL_FRAMES - 1) : 0;
    m.transform = t;
    m.id = id;
    m.version = version;
    m.frame = frames;
    return m.still;
}

// The shadow casters of the view, in two layers: those that keep still (drawn again only
// when that layer changes) and the rest (drawn every frame).
void Renderer::Impl::gather_casters(RenderWorld& world, ViewSetup& v) {
    // Casters merge by surface alone: the depth pass has one program.
    struct Layer {
        std::unordered_map<const gl::Surface*, std::vector<gl::Instance>> merged;
        std::vector<const gl::Surface*> order;
        void add(const gl::Surface& s, const Transform3D& t) {
            auto [it, fresh] = merged.try_emplace(&s);
            if (fresh) order.push_back(&s);
            it->second.push_back(instance_of(t, colors::WHITE));
        }
    };
    Layer still, moving;
    // The texels of the map a moving caster can write.
    auto footprint = [&](const AABB& box) {
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (int c = 0; c < 8; ++c) {
            glm::vec3 corner = box.position + box.size * glm::vec3(c & 1, (c >> 1) & 1, c >> 2);
            glm::vec4 q = v.light_view_proj * glm::vec4(corner, 1.0f);
            glm::vec2 uv = (glm::vec2(q) * 0.5f + 0.5f) * float(shadow_size);
            lo = glm::min(lo, uv);
            hi = glm::max(hi, uv);
        }
        glm::ivec4 r(glm::floor(lo) - 2.0f, glm::ceil(hi) + 2.0f);
        r = glm::clamp(r, glm::ivec4(0), glm::ivec4(shadow_size));
        if (r.z > r.x && r.w > r.y) v.moving_rects.push_back(r);
    };
    std::vector<Draw> still_multi, moving_multi, skinned;
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t bytes) {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    };
    // Visibility ranges count from the eye the map is fitted around.
    const glm::vec3 from = v.shadow_target == &shared_shadow.target ? shared_shadow.centre : v.eye;
    auto casts = [&](const Material* m) {
        m = resolve(m);
        return !is_transparent(m) && !dynamic_cast<const ShaderMaterial*>(m);
    };
    for (GeometryInstance3D* g : world.geometries()) {
        if (!g->cast_shadow() || !g->is_visible_in_tree()) continue;
        AABB box = g->global_aabb();
        if (!g->range_allows(glm::distance(from, box.center()))) continue;
        if (!v.caster_frustum.intersects(box)) continue;
        const Transform3D& t = g->global_transform();
        if (auto* mi = dynamic_cast<MeshInstance3D*>(g)) {
            if (!mi->mesh()) continue;
            // The map's texels are the same size everywhere: a coarse copy serves at any
            // distance once a shape spans few of them.
            const std::shared_ptr<Mesh> shape =
                mi->is_skinned() ? mi->mesh() : detail_of(*mi, v.shadow_texels_per_metre);
            const auto& surfaces = cache.mesh(shape);
            // A skinned mesh moves with its bones: it is drawn into the map every frame.
            if (mi->is_skinned()) {
                const size_t first = joint_rows.size();
                mi->skin_rows(joint_rows);
                const int joints = int((joint_rows.size() - first) / 3);
                bool any = false;
                for (int i = 0; i < int(surfaces.size()); ++i) {
                    const gl::Surface& s = surfaces[size_t(i)];
                    if (!s.index_count || !casts(mi->active_material(i).get())) continue;
                    any = true;
                    if (!s.skin_vbo || joints == 0 || joints > Skin::MAX_JOINTS) {
                        moving.add(s, t);
                        continue;
                    }
                    Draw d;
                    d.surface = &s;
                    d.first = stream.size();
                    d.count = 1;
                    d.joints_first = first;
                    d.joint_count = joints;
                    stream.push_back(instance_of(t, colors::WHITE));
                    skinned.push_back(d);
                }
                if (any) footprint(box);
                continue;
            }
            bool is_still = still_frames(g, t, shape->id(), shape->version()) >= STILL_FRAMES;
            uint32_t mask = 0;
            for (int i = 0; i < int(surfaces.size()); ++i)
                if (surfaces[size_t(i)].index_count && casts(mi->active_material(i).get())) {
                    (is_still ? still : moving).add(surfaces[size_t(i)], t);
                    mask |= 1u << (i & 31);
                }
            if (!is_still && mask) footprint(box);
            if (is_still && mask) {
                const void* id = g;
                uint64_t mesh = shape->id(), version = shape->version();
                mix(&id, sizeof id);
                mix(&mesh, sizeof mesh);
                mix(&version, sizeof version);
                mix(&t, sizeof t);
                mix(&mask, sizeof mask);
            }
        } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(g)) {
            const auto& multi = mm->multimesh();
            if (!multi || !multi->mesh()) continue;
            int count = 0;
            GLuint buffer = cache.instances(multi, count);
            const auto& surfaces = cache.mesh(multi->mesh());
            uint64_t version = multi->version() * 1000003u + multi->mesh()->version();
            bool is_still = still_frames(g, t, multi->id(), version) >= STILL_FRAMES;
            for (int i = 0; i < int(surfaces.size()); ++i) {
                const Material* m = mm->material_override()
                                        ? mm->material_override().get()
                                        : multi->mesh()->surface_material(i).get();
                if (!casts(m) || !surfaces[size_t(i)].index_count || count == 0) continue;
                Draw d;
                d.surface = &surfaces[size_t(i)];
                d.instance_buffer = buffer;
                d.count = count;
                d.stream = false;
                d.node = t.to_mat4();
                (is_still ? still_multi : moving_multi).push_back(d);
                if (!is_still) footprint(box);
                if (is_still) {
                    const void* id = g;
                    uint64_t mid = multi->id();
                    mix(&id, sizeof id);
                    mix(&mid, sizeof mid);
                    mix(&version, sizeof version);
                    mix(&t, sizeof t);
                    mix(&i, sizeof i);
                }
            }
        } else if (auto* p = dynamic_cast<CpuParticles3D*>(g)) {
            if (!p->mesh()) continue;
            const auto& surfaces = cache.mesh(p->mesh());
            for (int i = 0; i < int(surfaces.size()); ++i) {
                const Material* m = p->material_override() ? p->material_override().get()
                                                           : p->mesh()->surface_material(i).get();
                if (!casts(m) || !surfaces[size_t(i)].index_count) continue;
                footprint(box);
                for (const auto& particle : p->particles())
                    if (particle.alive)
                        moving.add(surfaces[size_t(i)], p->particle_transform(particle));
            }
        }
    }
    mix(&v.light_view_proj, sizeof v.light_view_proj);
    mix(&shadow_size, sizeof shadow_size);

    Target& t = *v.shadow_target;
    v.redraw_still =
        t.still_hash != hash || !t.still_shadow_tex || t.still_shadow_size != shadow_size;
    t.still_hash = hash;
    auto emit = [&](Layer& layer, std::vector<Draw>& multi, std::vector<Draw>& out) {
        for (const gl::Surface* s : layer.order) {
            auto& list = layer.merged[s];
            Draw d;
            d.surface = s;
            d.first = stream.size();
            d.count = int(list.size());
            stream.insert(stream.end(), list.begin(), list.end());
            out.push_back(d);
        }
        out.insert(out.end(), multi.begin(), multi.end());
    };
    still_casters.clear();
    if (v.redraw_still) emit(still, still_multi, still_casters);
    emit(moving, moving_multi, casters);
    casters.insert(casters.end(), skinned.begin(), skinned.end());
}

void Renderer::Impl::draw_casters(const std::vector<Draw>& list) {
    gl::Program* current = &depth;
    for (const Draw& d : list) {
        gl::Program* p = d.joint_count ? &depth_skinned : &depth;
        if (p != current) {
            glUseProgram(p->id());
            current = p;
        }
        if (d.joint_count) set_joint_uniforms(*p, d);
        glUniformMatrix4fv(p->location("u_node"), 1, GL_FALSE, glm::value_ptr(d.node));
        glBindVertexArray(d.surface->vao);
        gl::bind_instances(d.stream ? stream_vbo : d.instance_buffer, d.first);
        draw_elements(*d.surface, d.count);
    }
    if (current != &depth) glUseProgram(depth.id());
}

// The sun's shadow map: the still casters' layer when it changed, then, when anything
// moves, a copy of it with the moving casters drawn in.
void Renderer::Impl::shadow_pass(ViewSetup& v, FrameBlock& block) {
    Target& t = *v.shadow_target;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glViewport(0, 0, shadow_size, shadow_size);
    // The depth pass sees the world through the light.
    FrameBlock light = block;
    light.view_proj = v.light_view_proj;
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameBlock), &light);
    glUseProgram(depth.id());
    if (v.redraw_still) {
        if (!t.still_shadow_tex || t.still_shadow_size != shadow_size) {
            make_shadow_map(t.still_shadow_tex, t.still_shadow_fbo, shadow_size);
            t.still_shadow_size = shadow_size;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, t.still_shadow_fbo);
        glClear(GL_DEPTH_BUFFER_BIT);
        draw_casters(still_casters);
        t.shadow_synced = false;
    }
    v.shadow_sampled = t.still_shadow_tex;
    if (!casters.empty()) {
        if (!t.shadow_tex || t.shadow_size != shadow_size) {
            make_shadow_map(t.shadow_tex, t.shadow_fbo, shadow_size);
            t.shadow_size = shadow_size;
            t.shadow_synced = false;
        }
        // Put the still layer back where casters moved last time, or everywhere when
        // that layer changed, then draw the moving casters in.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t.still_shadow_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.shadow_fbo);
        int64_t area = 0;
        for (const glm::ivec4& r : t.dirty) area += int64_t(r.z - r.x) * (r.w - r.y);
        bool whole = !t.shadow_synced || t.dirty.size() > 32 ||
                     area > int64_t(shadow_size) * shadow_size / 4;
        if (whole) {
            glBlitFramebuffer(0, 0, shadow_size, shadow_size, 0, 0, shadow_size, shadow_size,
                              GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        } else {
            for (const glm::ivec4& r : t.dirty)
                glBlitFramebuffer(r.x, r.y, r.z, r.w, r.x, r.y, r.z, r.w, GL_DEPTH_BUFFER_BIT,
                                  GL_NEAREST);
        }
        t.shadow_synced = true;
        t.dirty = merged_rects(v.moving_rects);
        glBindFramebuffer(GL_FRAMEBUFFER, t.shadow_fbo);
        draw_casters(casters);
        v.shadow_sampled = t.shadow_tex;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameBlock), &block);
}

}  // namespace engine
