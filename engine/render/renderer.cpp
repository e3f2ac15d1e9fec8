#include "engine/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <map>
#include <unordered_map>

#include "engine/core/console.h"
#include "engine/core/math.h"
#include "engine/render/gl_program.h"
#include "engine/render/gpu_cache.h"
#include "engine/render/render_server.h"
#include "engine/render/shaders.h"
#include "engine/render/viewport_texture.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/image_texture.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh_instance3d.h"
#include "engine/scene/omni_light3d.h"
#include "engine/scene/render_world.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material3d.h"
#include "engine/scene/sub_viewport.h"
#include "engine/text/font.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/ui_server.h"

namespace engine {

namespace {

constexpr int MAX_OMNI = RenderSettings::MAX_OMNI_LIGHTS;
constexpr int MAX_DIRECTIONAL = 3;
/// Metres toward the sun beyond the shadowed area where casters still throw shadows into it.
constexpr float SHADOW_CASTER_REACH = 60.0f;
constexpr int PRUNE_EVERY_FRAMES = 120;
/// Frames a caster must stay put before it joins the cached layer of the shadow map.
constexpr int STILL_FRAMES = 20;
/// The shadow map's region moves in steps of this part of the shadow distance, so that the
/// cached layer lasts while the camera moves about.
constexpr float SHADOW_STEP = 0.125f;

// Standard material variants: each feature compiled in or out.
enum Variant : int {
    TEXTURED = 1,
    TRIPLANAR = 2,
    WORLD_TRIPLANAR = 4,
    UNSHADED = 8,
    SHADOWS = 16,
    VERTEX_COLOR = 32,
    VERTEX_COLOR_SRGB = 64,
    RIM = 128,
    FOG = 256,
    OMNI = 512,
    ADDITIVE = 1024,
    DIR_SHIFT = 11,  // two bits: the directional lights, 0..3
};
constexpr int GRID_VARIANT = -1;

float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
glm::vec3 linear(const Color& c) {
    return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)};
}
glm::vec4 linear_alpha(const Color& c) { return glm::vec4(linear(c), c.a); }

gl::Instance instance_of(const Transform3D& t, const Color& c) {
    return {{t.basis[0][0], t.basis[1][0], t.basis[2][0], t.origin.x},
            {t.basis[0][1], t.basis[1][1], t.basis[2][1], t.origin.y},
            {t.basis[0][2], t.basis[1][2], t.basis[2][2], t.origin.z},
            {c.r, c.g, c.b, c.a}};
}

// The procedural sky's colour toward `dir` (linear), without the sun's disc; the sky shader
// draws the same.
struct SkyLook {
    glm::vec3 top, horizon, ground_horizon, ground_bottom;
    float curve, ground_curve, energy;
};

glm::vec3 sky_color(const SkyLook& s, glm::vec3 dir) {
    float elevation = std::asin(std::clamp(dir.y, -1.0f, 1.0f)) / (math::PI * 0.5f);
    glm::vec3 c;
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
    const glm::vec3 normals[3]{{0, 1, 0}, {1, 0, 0}, {0, -1, 0}};
    for (int i = 0; i < N; ++i) {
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
    up = sums[0] / std::max(weights[0], 1e-4f);
    side = sums[1] / std::max(weights[1], 1e-4f);
    down = sums[2] / std::max(weights[2], 1e-4f);
}

// The per-view uniform block (std140, as declared in the shaders).
struct FrameBlock {
    glm::mat4 view_proj;
    glm::mat4 shadow_matrix;
    glm::vec4 camera_pos;
    glm::vec4 dir_dir[MAX_DIRECTIONAL];
    glm::vec4 dir_color[MAX_DIRECTIONAL];
    glm::vec4 shadow;
    glm::vec4 amb_up, amb_side, amb_down;
    glm::vec4 fog;
    glm::ivec4 counts;
    glm::vec4 tone;
    glm::vec4 shadow_texel;
};

struct LabelVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
};

// The render targets of one viewport.
struct Target {
    glm::ivec2 render_size{0}, out_size{0}, ao_size{0};
    GLuint scene_fbo = 0, scene_color = 0, scene_depth = 0;
    GLuint ao_fbo[2]{0, 0}, ao_tex[2]{0, 0};
    // The finished picture (sub-viewports; the main viewport's is the copied screen).
    GLuint out_fbo = 0, out_color = 0;
    bool drawn = false;
    // The shadow map of the casters that keep still, kept while they and the light's frame
    // stay the same.
    GLuint still_shadow_tex = 0, still_shadow_fbo = 0;
    int still_shadow_size = 0;
    uint64_t still_hash = 0;
    // The map the view reads while casters move: the still layer with the moving casters
    // drawn in. Outside `dirty` (texel rects: x0, y0, x1, y1) it equals the still layer.
    GLuint shadow_tex = 0, shadow_fbo = 0;
    int shadow_size = 0;
    bool shadow_synced = false;
    std::vector<glm::ivec4> dirty;
};

void free_target(Target& t) {
    glDeleteFramebuffers(1, &t.scene_fbo);
    glDeleteTextures(1, &t.scene_color);
    glDeleteTextures(1, &t.scene_depth);
    glDeleteFramebuffers(2, t.ao_fbo);
    glDeleteTextures(2, t.ao_tex);
    glDeleteFramebuffers(1, &t.out_fbo);
    glDeleteTextures(1, &t.out_color);
    glDeleteFramebuffers(1, &t.still_shadow_fbo);
    glDeleteTextures(1, &t.still_shadow_tex);
    glDeleteFramebuffers(1, &t.shadow_fbo);
    glDeleteTextures(1, &t.shadow_tex);
    t = Target{};
}

GLuint make_texture(GLint internal, glm::ivec2 size, GLenum format, GLenum type, GLint filter) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, size.x, size.y, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

GLuint make_fbo(GLuint color, GLuint depth) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (color)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    if (depth) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    if (!color) {
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
    return fbo;
}

// Reads a framebuffer's colour as RGBA rows from the top, opaque.
io::Image read_pixels(GLuint fbo, glm::ivec2 size) {
    io::Image shot;
    if (size.x <= 0 || size.y <= 0) return shot;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    size_t row = size_t(size.x) * 4;
    std::vector<uint8_t> bottom_up(row * size_t(size.y));
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    shot.width = size.x;
    shot.height = size.y;
    shot.channels = 4;
    shot.pixels.resize(bottom_up.size());
    for (int y = 0; y < size.y; ++y)
        std::memcpy(shot.pixels.data() + size_t(y) * row,
                    bottom_up.data() + size_t(size.y - 1 - y) * row, row);
    for (size_t i = 3; i < shot.pixels.size(); i += 4) shot.pixels[i] = 255;
    return shot;
}

}  // namespace

struct Renderer::Impl final : RenderBackend {
    // What one draw needs: a surface with its material, and copies from an instance buffer.
    struct Draw {
        const gl::Surface* surface = nullptr;
        const Material* material = nullptr;
        int variant = 0;  // standard variant, or -1 for the grid
        GLuint instance_buffer = 0;
        size_t first = 0;  // in the frame's stream, or in `instance_buffer`
        int count = 0;
        bool stream = true;
        glm::mat4 node{1.0f};
        AABB bounds;  // world space, for lights and sorting
        float depth = 0.0f;
        int priority = 0;
        int label = -1;  // index into `labels_` for a label's text
        int order = 0;   // submission order, to keep an overlay after its base
    };
    struct LabelDraw {
        const Label3D* label;
        glm::mat4 node;
        size_t first = 0;  // in the label stream
        struct Run {
            int page;
            size_t first, count;
        };
        std::vector<Run> runs;
        bool no_depth_test = false;
    };
    struct LabelMesh {
        std::string text;
        int font_size = 0, outline = 0;
        float pixel_size = 0;
        Color modulate, outline_modulate;
        std::vector<LabelVertex> vertices;
        std::vector<LabelDraw::Run> runs;
        bool seen = false;
    };
    struct Omni {
        glm::vec3 position;
        float range;
        glm::vec3 color;
        float attenuation;
    };

    SceneTree& tree;
    RenderServer& server;
    gl::GpuCache cache;
    std::map<int, std::unique_ptr<gl::Program>> standard;
    gl::Program grid, depth, label, sky, ssao, blur, post, canvas;
    GLuint frame_ubo = 0, stream_vbo = 0, label_vbo = 0, canvas_vao = 0, canvas_vbo = 0,
           canvas_ebo = 0, empty_vao = 0, label_vao = 0;
    size_t stream_capacity = 0, label_capacity = 0;
    int shadow_size = 0;  // of the view being drawn
    GLuint screen_copy_fbo = 0, screen_copy_tex = 0;
    glm::ivec2 screen_copy_size{0};
    bool screen_drawn = false;
    std::unordered_map<const Viewport*, Target> targets;
    std::unordered_map<const Label3D*, LabelMesh> label_meshes;
    StandardMaterial3D default_material;
    uint64_t frames = 0;

    // Per-frame counters.
    int draw_calls = 0;
    int64_t triangles = 0;
    int objects = 0;

    // Per-view scratch.
    std::vector<GeometryInstance3D*> visible;
    std::vector<gl::Instance> stream;
    std::vector<LabelVertex> label_stream;
    std::vector<Draw> opaque, transparent, on_top, casters, still_casters;
    struct Motion {
        Transform3D transform;
        uint64_t id = 0, version = 0, frame = 0;
        int still = 0;
    };
    std::unordered_map<const GeometryInstance3D*, Motion> motion;
    std::vector<LabelDraw> labels_;
    std::vector<Omni> omnis;
    const Omni* bound_omnis[MAX_OMNI]{};
    int bound_omni_count = -1;

    Impl(SceneTree& t) : tree(t), server(t.server<RenderServer>()) {}

    ~Impl() override {
        server.detach();
        for (auto& [v, t] : targets) free_target(t);
        GLuint buffers[] = {frame_ubo, stream_vbo, label_vbo, canvas_vbo, canvas_ebo};
        glDeleteBuffers(5, buffers);
        GLuint vaos[] = {canvas_vao, empty_vao, label_vao};
        glDeleteVertexArrays(3, vaos);
        glDeleteTextures(1, &screen_copy_tex);
        glDeleteFramebuffers(1, &screen_copy_fbo);
    }

    // ---- set-up ----

    bool build(gl::Program& p, const char* vs, const char* fs, const std::string& defines) {
        std::string error;
        if (!p.build(vs, fs, defines, error)) {
            console::warn("[Renderer] shader failed: " + error);
            return false;
        }
        p.bind_block("Frame", 0);
        return true;
    }

    bool init() {
        using namespace shaders;
        bool ok =
            build(grid, MESH_VS, GRID_FS, "#define GRID\n") &&
            build(depth, MESH_VS, DEPTH_FS, "#define DEPTH_ONLY\n") &&
            build(label, LABEL_VS, LABEL_FS, "") && build(sky, FULLSCREEN_VS, SKY_FS, "") &&
            build(ssao, FULLSCREEN_VS, SSAO_FS, "") && build(blur, FULLSCREEN_VS, BLUR_FS, "") &&
            build(post, FULLSCREEN_VS, POST_FS, "") && build(canvas, CANVAS_VS, CANVAS_FS, "");
        // Build the common variants now, so a broken driver shows at start, not mid-game.
        ok = ok && standard_program(1 << DIR_SHIFT) &&
             standard_program(SHADOWS | (1 << DIR_SHIFT)) && standard_program(UNSHADED);
        if (!ok) return false;

        glGenBuffers(1, &frame_ubo);
        glBindBuffer(GL_UNIFORM_BUFFER, frame_ubo);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, frame_ubo);
        glGenBuffers(1, &stream_vbo);
        glGenBuffers(1, &label_vbo);
        glGenVertexArrays(1, &empty_vao);

        glGenVertexArrays(1, &label_vao);
        glBindVertexArray(label_vao);
        glBindBuffer(GL_ARRAY_BUFFER, label_vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LabelVertex), nullptr);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(LabelVertex),
                              reinterpret_cast<const void*>(offsetof(LabelVertex, uv)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(LabelVertex),
                              reinterpret_cast<const void*>(offsetof(LabelVertex, color)));

        glGenVertexArrays(1, &canvas_vao);
        glGenBuffers(1, &canvas_vbo);
        glGenBuffers(1, &canvas_ebo);
        glBindVertexArray(canvas_vao);
        glBindBuffer(GL_ARRAY_BUFFER, canvas_vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, canvas_ebo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(CanvasVertex), nullptr);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(CanvasVertex),
                              reinterpret_cast<const void*>(offsetof(CanvasVertex, uv)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(CanvasVertex),
                              reinterpret_cast<const void*>(offsetof(CanvasVertex, color)));
        glBindVertexArray(0);

        auto text = [](GLenum name) {
            const GLubyte* s = glGetString(name);
            return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
        };
        server.attach(this, text(GL_RENDERER), text(GL_VENDOR));
        return true;
    }

    gl::Program* standard_program(int variant) {
        auto& slot = standard[variant];
        if (slot) return slot->valid() ? slot.get() : nullptr;
        slot = std::make_unique<gl::Program>();
        std::string defines;
        if (variant & TEXTURED) defines += "#define TEXTURED\n";
        if (variant & TRIPLANAR) defines += "#define TRIPLANAR\n";
        if (variant & WORLD_TRIPLANAR) defines += "#define WORLD_TRIPLANAR\n";
        if (variant & UNSHADED) defines += "#define UNSHADED\n";
        if (variant & SHADOWS) defines += "#define SHADOWS\n";
        if (variant & VERTEX_COLOR) defines += "#define VERTEX_COLOR\n";
        if (variant & VERTEX_COLOR_SRGB) defines += "#define VERTEX_COLOR_SRGB\n";
        if (variant & RIM) defines += "#define RIM\n";
        if (variant & FOG) defines += "#define FOG\n";
        if (variant & OMNI) defines += "#define OMNI\n";
        if (variant & ADDITIVE) defines += "#define ADDITIVE\n";
        defines += "#define DIR_COUNT " + std::to_string((variant >> DIR_SHIFT) & 3) + "\n";
        if (!build(*slot, shaders::MESH_VS, shaders::STANDARD_FS, defines)) return nullptr;
        glUseProgram(slot->id());
        slot->set_sampler("u_albedo_tex", 0);
        slot->set_sampler("u_shadow_map", 1);
        return slot.get();
    }

    // ---- counting draws ----

    void draw_elements(const gl::Surface& s, int instances) {
        glDrawElementsInstanced(GL_TRIANGLES, s.index_count, s.index_type, nullptr, instances);
        ++draw_calls;
        triangles += int64_t(s.index_count / 3) * instances;
    }
    void draw_fullscreen() {
        glBindVertexArray(empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++draw_calls;
        ++triangles;
    }

    // ---- the frame ----

    void draw(glm::ivec2 size) {
        if (size.x <= 0 || size.y <= 0) return;
        draw_calls = 0;
        triangles = 0;
        objects = 0;
        RenderWorld& world = tree.server<RenderWorld>();
        world.main_viewport().set_size(size);
        if (++frames % PRUNE_EVERY_FRAMES == 0) prune(world);

        glEnable(GL_DEPTH_TEST);
        glFrontFace(GL_CW);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);

        // The interface is laid out first: its textures tell which split views it shows.
        UiServer* ui = tree.find_server<UiServer>();
        const DrawList* ui_list = ui ? &ui->draw_list() : nullptr;
        std::vector<const Viewport*> shown;
        for (const auto& view : server.shown_views()) shown.push_back(view.viewport);
        if (ui_list)
            for (const DrawBatch& b : ui_list->batches)
                if (auto* vt = dynamic_cast<const ViewportTexture*>(b.texture.image.get()))
                    shown.push_back(vt->viewport());

        for (SubViewport* sub : world.sub_viewports()) {
            Viewport::UpdateMode mode = sub->update_mode();
            if (mode == Viewport::UpdateMode::Disabled) continue;
            // A view that nothing shows costs nothing.
            if (mode == Viewport::UpdateMode::WhenVisible &&
                std::find(shown.begin(), shown.end(), sub) == shown.end())
                continue;
            Target& t = targets[sub];
            ensure_out(t, sub->size());
            render_view(world, *sub, t, t.out_fbo, sub->size());
            t.drawn = true;
            if (mode == Viewport::UpdateMode::Once)
                sub->set_update_mode(Viewport::UpdateMode::Disabled);
        }

        Viewport& main = world.main_viewport();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (main.update_mode() != Viewport::UpdateMode::Disabled && server.main_3d_enabled() &&
            main.camera()) {
            Target& t = targets[&main];
            render_view(world, main, t, 0, size);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
        compose_views(size);
        if (ui_list) draw_interface(*ui_list, size);
        copy_screen(size);

        // Leave the state the App's clear and other GL users expect.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindVertexArray(0);
        glUseProgram(0);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glFrontFace(GL_CCW);
        server.set_frame_stats(draw_calls, triangles, objects);
    }

    void prune(RenderWorld& world) {
        cache.prune();
        const auto& subs = world.sub_viewports();
        for (auto it = targets.begin(); it != targets.end();) {
            bool live = it->first == &world.main_viewport() ||
                        std::find(subs.begin(), subs.end(), it->first) != subs.end();
            if (!live) {
                free_target(it->second);
                it = targets.erase(it);
            } else {
                ++it;
            }
        }
        std::erase_if(motion, [&](const auto& m) { return m.second.frame + 2 < frames; });
        for (auto it = label_meshes.begin(); it != label_meshes.end();) {
            if (!it->second.seen)
                it = label_meshes.erase(it);
            else {
                it->second.seen = false;
                ++it;
            }
        }
    }

    void ensure_out(Target& t, glm::ivec2 size) {
        if (t.out_fbo && t.out_size == size) return;
        glDeleteFramebuffers(1, &t.out_fbo);
        glDeleteTextures(1, &t.out_color);
        t.out_color = make_texture(GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
        t.out_fbo = make_fbo(t.out_color, 0);
        t.out_size = size;
    }

    void ensure_scene(Target& t, glm::ivec2 size, bool ao, float ao_scale) {
        if (!t.scene_fbo || t.render_size != size) {
            glDeleteFramebuffers(1, &t.scene_fbo);
            glDeleteTextures(1, &t.scene_color);
            glDeleteTextures(1, &t.scene_depth);
            t.scene_color = make_texture(GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
            t.scene_depth = make_texture(GL_DEPTH_COMPONENT24, size, GL_DEPTH_COMPONENT,
                                         GL_UNSIGNED_INT, GL_NEAREST);
            t.scene_fbo = make_fbo(t.scene_color, t.scene_depth);
            t.render_size = size;
        }
        if (!ao) return;
        glm::ivec2 ao_size = glm::max(glm::ivec2(glm::vec2(size) * ao_scale), glm::ivec2(1));
        if (t.ao_fbo[0] && t.ao_size == ao_size) return;
        glDeleteFramebuffers(2, t.ao_fbo);
        glDeleteTextures(2, t.ao_tex);
        for (int i = 0; i < 2; ++i) {
            t.ao_tex[i] = make_texture(GL_R8, ao_size, GL_RED, GL_UNSIGNED_BYTE, GL_LINEAR);
            t.ao_fbo[i] = make_fbo(t.ao_tex[i], 0);
        }
        t.ao_size = ao_size;
    }

    static void make_shadow_map(GLuint& tex, GLuint& fbo, int size) {
        glDeleteTextures(1, &tex);
        glDeleteFramebuffers(1, &fbo);
        tex = make_texture(GL_DEPTH_COMPONENT24, glm::ivec2(size), GL_DEPTH_COMPONENT,
                           GL_UNSIGNED_INT, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        fbo = make_fbo(0, tex);
    }

    // ---- one view ----

    struct ViewSetup {
        glm::mat4 view, proj, view_proj;
        glm::vec3 eye, forward;
        const Environment* env;
        bool shadows = false;
        glm::mat4 light_view_proj{1.0f};
        Frustum caster_frustum;
        const DirectionalLight3D* sun = nullptr;
        int variant_bits = 0;  // what every lit draw of the view has: lights, shadows, fog
        Target* target = nullptr;
        GLuint shadow_sampled = 0;             // the map the view's draws read
        bool redraw_still = false;             // the still casters' layer is drawn again
        std::vector<glm::ivec4> moving_rects;  // where the moving casters fall in the map
    };

    void render_view(RenderWorld& world, Viewport& viewport, Target& t, GLuint out_fbo,
                     glm::ivec2 out_size) {
        Camera3D* camera = viewport.camera();
        const Environment* env = world.environment();
        static const Environment fallback_env = [] {
            Environment e;
            e.ambient_source = Environment::AmbientSource::Color;
            e.ambient_light_color = Color(0.25f, 0.25f, 0.25f);
            return e;
        }();
        if (!env) env = &fallback_env;
        if (!camera) {
            glBindFramebuffer(GL_FRAMEBUFFER, out_fbo);
            glViewport(0, 0, out_size.x, out_size.y);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        glm::ivec2 rsize = viewport.render_size();
        float aspect = float(viewport.size().x) / float(viewport.size().y);
        bool ao = env->ssao_enabled;
        float ao_scale = std::clamp(server.settings().ssao_scale, 0.25f, 1.0f);
        ensure_scene(t, rsize, ao, ao_scale);

        ViewSetup v;
        v.env = env;
        v.target = &t;
        v.view = camera->view();
        v.proj = camera->projection(aspect);
        v.view_proj = v.proj * v.view;
        Transform3D eye = camera->global_transform().orthonormalized();
        v.eye = eye.origin;
        v.forward = eye.forward();

        FrameBlock block{};
        block.view_proj = v.view_proj;
        block.camera_pos = glm::vec4(v.eye, 1.0f);
        setup_lights(world, *camera, aspect, v, block);
        setup_environment(*env, block);
        v.variant_bits = (std::min(block.counts.x, 3) << DIR_SHIFT) | (v.shadows ? SHADOWS : 0) |
                         (block.fog.a > 0 ? FOG : 0);

        visible.clear();
        world.collect_visible(*camera, aspect, visible);
        objects += int(visible.size());
        stream.clear();
        label_stream.clear();
        opaque.clear();
        transparent.clear();
        on_top.clear();
        casters.clear();
        still_casters.clear();
        labels_.clear();
        gather(v, *camera);
        if (v.shadows) gather_casters(world, v);
        upload_streams();

        glBindBuffer(GL_UNIFORM_BUFFER, frame_ubo);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameBlock), &block);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, frame_ubo);

        if (v.shadows) shadow_pass(v, block);

        glBindFramebuffer(GL_FRAMEBUFFER, t.scene_fbo);
        glViewport(0, 0, rsize.x, rsize.y);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The background colour is shown as it is, like the App's clear colour.
        Color bg = env->background == Environment::Background::Color || !env->sky
                       ? env->background_color
                       : colors::BLACK;
        glClearColor(bg.r, bg.g, bg.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, v.shadows ? v.shadow_sampled : 0);
        glActiveTexture(GL_TEXTURE0);

        glDepthFunc(GL_LEQUAL);
        bound_omni_count = -1;
        draw_list(opaque);
        if (env->background == Environment::Background::Sky && env->sky) draw_sky(v, *env, block);
        draw_list(transparent);
        draw_list(on_top);

        if (ao) ssao_pass(t, v);
        post_pass(t, *env, ao, out_fbo, out_size);
    }

    void setup_lights(RenderWorld& world, const Camera3D& camera, float aspect, ViewSetup& v,
                      FrameBlock& block) {
        omnis.clear();
        int dirs = 0;
        Frustum frustum = camera.frustum(aspect);
        for (Light3D* light : world.lights()) {
            if (!light->is_visible_in_tree() || light->energy() <= 0) continue;
            glm::vec3 color = linear(light->color()) * light->energy();
            if (auto* sun = dynamic_cast<DirectionalLight3D*>(light)) {
                if (dirs == MAX_DIRECTIONAL) continue;
                // The shadowed sun goes first: the shaders shadow light 0 only.
                int slot = dirs;
                if (!v.sun && sun->shadow_enabled()) {
                    slot = 0;
                    if (dirs > 0) {
                        block.dir_dir[dirs] = block.dir_dir[0];
                        block.dir_color[dirs] = block.dir_color[0];
                    }
                    v.sun = sun;
                }
                block.dir_dir[slot] = glm::vec4(-sun->direction(), 0);
                block.dir_color[slot] = glm::vec4(color, 0);
                ++dirs;
            } else if (auto* omni = dynamic_cast<OmniLight3D*>(light)) {
                float range = omni->range();
                if (!(range > 0)) continue;
                glm::vec3 p = omni->global_position();
                if (!frustum.intersects(AABB(p - glm::vec3(range), glm::vec3(range * 2)))) continue;
                omnis.push_back({p, range, color, std::max(omni->attenuation(), 0.0f)});
            }
        }
        block.counts = glm::ivec4(dirs, 0, 0, 0);
        int map_size = std::clamp(server.settings().shadow_map_size, 0, 8192);
        if (v.sun && map_size > 0) fit_shadow(camera, *v.sun, map_size, v, block);
    }

    // Fits the sun's shadow map around everything within the shadow distance of the camera:
    // a sphere about the eye, so the map stays as it is while the camera turns, moved in
    // steps of an eighth of the distance so that it stays put while the camera moves about.
    void fit_shadow(const Camera3D& camera, const DirectionalLight3D& sun, int map_size,
                    ViewSetup& v, FrameBlock& block) {
        float far = std::min(std::max(sun.shadow_max_distance(), 1.0f), camera.far());
        float step = far * SHADOW_STEP;
        float radius = far + step;

        glm::vec3 dir = sun.direction();
        glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        glm::mat4 light_view = glm::lookAt(glm::vec3(0), dir, up);
        glm::vec3 lc = glm::vec3(light_view * glm::vec4(v.eye, 1.0f));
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
        float filter = std::max(sun.shadow_blur(), 0.0f) * 1.25f +
                       std::max(sun.angular_distance(), 0.0f) * 0.5f;
        block.shadow = glm::vec4(1.0f, filter / float(map_size), far * 0.85f, far);
        block.shadow_texel = glm::vec4(1.0f / float(map_size), 0, 0, 0);
        shadow_size = map_size;
    }

    void setup_environment(const Environment& env, FrameBlock& block) {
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
                    float k = math::clamp01(env.ambient_light_sky_contribution);
                    up = glm::mix(flat, up, k) * energy;
                    side = glm::mix(flat, side, k) * energy;
                    down = glm::mix(flat, down, k) * energy;
                } else {
                    up = side = down = flat * energy;
                }
                break;
        }
        block.amb_up = glm::vec4(up, 0);
        block.amb_side = glm::vec4(side, 0);
        block.amb_down = glm::vec4(down, 0);
        block.tone =
            glm::vec4(std::max(env.tonemap_exposure, 0.0f), env.tonemap_white,
                      env.tonemap_mode == Environment::ToneMapper::Filmic ? 1.0f : 0.0f, 0.0f);
        block.fog = env.fog_enabled && env.fog_density > 0
                        ? glm::vec4(linear(env.fog_light_color), env.fog_density)
                        : glm::vec4(0);
    }

    static SkyLook sky_look(const ProceduralSky& s) {
        return {linear(s.top_color),
                linear(s.horizon_color),
                linear(s.ground_horizon_color),
                linear(s.ground_bottom_color),
                s.curve,
                s.ground_curve,
                std::max(s.energy, 0.0f)};
    }

    // ---- what to draw ----

    const Material* resolve(const Material* m) const { return m ? m : &default_material; }

    // The standard variant of a material in this view (without its omni lights), or the grid.
    int variant_of(const Material* m, const ViewSetup& view) const {
        if (auto* sm = dynamic_cast<const ShaderMaterial*>(m))
            if (sm->shader() == BUILD_GRID_SHADER) return GRID_VARIANT;
        const StandardMaterial3D& s = standard_of(m);
        int v = view.variant_bits & FOG;
        if (s.albedo_texture) {
            v |= TEXTURED;
            if (s.triplanar) v |= TRIPLANAR | (s.world_triplanar ? WORLD_TRIPLANAR : 0);
        }
        if (s.vertex_color_use_as_albedo)
            v |= VERTEX_COLOR | (s.vertex_color_is_srgb ? VERTEX_COLOR_SRGB : 0);
        if (s.blend_mode == StandardMaterial3D::BlendMode::Add) v |= ADDITIVE;
        if (s.unshaded) return v | UNSHADED;
        if (s.rim_enabled && s.rim > 0) v |= RIM;
        return v | (view.variant_bits & ~FOG);
    }

    // The standard material behind a material (the default one for an unknown shader).
    const StandardMaterial3D& standard_of(const Material* m) const {
        if (auto* s = dynamic_cast<const StandardMaterial3D*>(m)) return *s;
        return default_material;
    }

    bool is_transparent(const Material* m) const {
        if (auto* sm = dynamic_cast<const ShaderMaterial*>(m))
            return sm->shader() == BUILD_GRID_SHADER;
        auto* s = dynamic_cast<const StandardMaterial3D*>(m);
        return s && s->is_transparent();
    }
    bool ignores_depth(const Material* m) const {
        auto* s = dynamic_cast<const StandardMaterial3D*>(m);
        return s && s->no_depth_test;
    }

    float view_depth(const ViewSetup& v, const AABB& box) const {
        return glm::dot(box.center() - v.eye, v.forward);
    }
    // The depth of a box's far side.
    float far_depth(const ViewSetup& v, const AABB& box) const {
        return view_depth(v, box) + glm::length(box.size) * 0.5f;
    }

    // Puts one surface's draw in the right list: opaque draws of the same surface and material
    // become one instanced draw (merged later), others are drawn one by one, back to front.
    struct OpaqueKey {
        int variant;
        const Material* material;
        const gl::Surface* surface;
        bool operator==(const OpaqueKey&) const = default;
    };
    struct OpaqueKeyHash {
        size_t operator()(const OpaqueKey& k) const {
            return std::hash<const void*>()(k.material) * 31 ^ std::hash<const void*>()(k.surface) ^
                   size_t(k.variant);
        }
    };
    struct Batch {
        OpaqueKey key;
        std::vector<std::pair<float, gl::Instance>> instances;  // with their depth keys
        AABB bounds;
    };
    std::vector<Batch> batches;
    std::unordered_map<OpaqueKey, size_t, OpaqueKeyHash> batch_index;
    int submit_order = 0;

    void add_surface(const ViewSetup& v, const gl::Surface& s, const Material* m,
                     const Transform3D& t, const AABB& world_box, bool overlay) {
        if (s.index_count == 0) return;
        m = resolve(m);
        int variant = variant_of(m, v);
        bool transparent_pass = is_transparent(m) || overlay;
        if (!transparent_pass && !ignores_depth(m)) {
            OpaqueKey key{variant, m, &s};
            auto [it, fresh] = batch_index.try_emplace(key, batches.size());
            if (fresh) batches.push_back({key, {}, world_box});
            Batch& b = batches[it->second];
            b.instances.emplace_back(far_depth(v, world_box), instance_of(t, colors::WHITE));
            b.bounds = b.bounds.merged(world_box);
            return;
        }
        Draw d;
        d.surface = &s;
        d.material = m;
        d.variant = variant;
        d.first = stream.size();
        d.count = 1;
        stream.push_back(instance_of(t, colors::WHITE));
        d.bounds = world_box;
        d.depth = view_depth(v, world_box);
        d.priority = m->render_priority;
        d.order = submit_order++;
        (ignores_depth(m) ? on_top : transparent).push_back(d);
    }

    // Many copies in one draw, sorted as a whole when transparent.
    void add_instanced(const ViewSetup& v, const gl::Surface& s, const Material* m, GLuint buffer,
                       size_t first, int count, bool in_stream, const glm::mat4& node,
                       const AABB& world_box) {
        if (s.index_count == 0 || count <= 0) return;
        m = resolve(m);
        Draw d;
        d.surface = &s;
        d.material = m;
        d.variant = variant_of(m, v);
        d.instance_buffer = buffer;
        d.first = first;
        d.count = count;
        d.stream = in_stream;
        d.node = node;
        d.bounds = world_box;
        d.depth = view_depth(v, world_box);
        d.priority = m->render_priority;
        d.order = submit_order++;
        if (ignores_depth(m))
            on_top.push_back(d);
        else if (is_transparent(m))
            transparent.push_back(d);
        else {
            d.depth = far_depth(v, world_box);
            opaque.push_back(d);
        }
    }

    void gather(const ViewSetup& v, const Camera3D& camera) {
        batches.clear();
        batch_index.clear();
        submit_order = 0;
        for (GeometryInstance3D* g : visible) {
            if (auto* mi = dynamic_cast<MeshInstance3D*>(g)) {
                if (!mi->mesh()) continue;
                const auto& surfaces = cache.mesh(mi->mesh());
                const Transform3D& t = mi->global_transform();
                AABB box = mi->global_aabb();
                for (int i = 0; i < int(surfaces.size()); ++i) {
                    add_surface(v, surfaces[size_t(i)], mi->active_material(i).get(), t, box,
                                false);
                    if (mi->material_overlay())
                        add_surface(v, surfaces[size_t(i)], mi->material_overlay().get(), t, box,
                                    true);
                }
            } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(g)) {
                const auto& multi = mm->multimesh();
                if (!multi || !multi->mesh()) continue;
                int count = 0;
                GLuint buffer = cache.instances(multi, count);
                const auto& surfaces = cache.mesh(multi->mesh());
                glm::mat4 node = mm->global_transform().to_mat4();
                AABB box = mm->global_aabb();
                for (int i = 0; i < int(surfaces.size()); ++i) {
                    const Material* m = mm->material_override()
                                            ? mm->material_override().get()
                                            : multi->mesh()->surface_material(i).get();
                    add_instanced(v, surfaces[size_t(i)], m, buffer, 0, count, false, node, box);
                    if (mm->material_overlay())
                        add_instanced(v, surfaces[size_t(i)], mm->material_overlay().get(), buffer,
                                      0, count, false, node, box);
                }
            } else if (auto* p = dynamic_cast<CpuParticles3D*>(g)) {
                if (!p->mesh()) continue;
                size_t first = stream.size();
                for (const auto& particle : p->particles())
                    if (particle.alive)
                        stream.push_back(instance_of(p->particle_transform(particle),
                                                     p->particle_color(particle)));
                int count = int(stream.size() - first);
                if (count == 0) continue;
                const auto& surfaces = cache.mesh(p->mesh());
                AABB box = p->global_aabb();
                for (int i = 0; i < int(surfaces.size()); ++i) {
                    const Material* m = p->material_override()
                                            ? p->material_override().get()
                                            : p->mesh()->surface_material(i).get();
                    add_instanced(v, surfaces[size_t(i)], m, stream_vbo, first, count, true,
                                  glm::mat4(1.0f), box);
                }
            } else if (auto* l = dynamic_cast<Label3D*>(g)) {
                add_label(v, camera, *l);
            }
        }
        // The merged opaque copies, in the stream.
        // The merged opaque copies, nearest first, in the stream.
        for (Batch& b : batches) {
            std::sort(b.instances.begin(), b.instances.end(),
                      [](const auto& x, const auto& y) { return x.first < y.first; });
            Draw d;
            d.surface = b.key.surface;
            d.material = b.key.material;
            d.variant = b.key.variant;
            d.first = stream.size();
            d.count = int(b.instances.size());
            d.bounds = b.bounds;
            d.depth = b.instances.front().first;
            for (const auto& [depth, instance] : b.instances) stream.push_back(instance);
            opaque.push_back(d);
        }
        // Each draw is one shader, material and mesh; the draws go front to back, since on a
        // software rasteriser the pixels hidden by nearer ones cost far more than the changes
        // of state. Far ends count, so that the ground goes after what stands on it.
        std::sort(opaque.begin(), opaque.end(), [](const Draw& a, const Draw& b) {
            if (a.depth != b.depth) return a.depth < b.depth;
            if (a.variant != b.variant) return a.variant < b.variant;
            return a.material < b.material;
        });
        auto back_to_front = [](const Draw& a, const Draw& b) {
            if (a.priority != b.priority) return a.priority < b.priority;
            if (a.depth != b.depth) return a.depth > b.depth;
            return a.order < b.order;
        };
        std::stable_sort(transparent.begin(), transparent.end(), back_to_front);
        std::stable_sort(on_top.begin(), on_top.end(), back_to_front);
    }

    // How many frames a caster has kept its transform and shape (0 when it changed).
    int still_frames(const GeometryInstance3D* g, const Transform3D& t, uint64_t id,
                     uint64_t version) {
        Motion& m = motion[g];
        if (m.frame == frames) return m.still;
        bool same = m.frame + 1 == frames && m.id == id && m.version == version &&
                    std::memcmp(&m.transform, &t, sizeof t) == 0;
        m.still = same ? std::min(m.still + 1, STILL_FRAMES) : 0;
        m.transform = t;
        m.id = id;
        m.version = version;
        m.frame = frames;
        return m.still;
    }

    // The shadow casters of the view, in two layers: those that keep still (drawn again only
    // when that layer changes) and the rest (drawn every frame).
    void gather_casters(RenderWorld& world, ViewSetup& v) {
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
        std::vector<Draw> still_multi, moving_multi;
        uint64_t hash = 1469598103934665603ull;
        auto mix = [&](const void* data, size_t bytes) {
            auto* p = static_cast<const unsigned char*>(data);
            for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
        };
        auto casts = [&](const Material* m) {
            m = resolve(m);
            return !is_transparent(m) && !dynamic_cast<const ShaderMaterial*>(m);
        };
        for (GeometryInstance3D* g : world.geometries()) {
            if (!g->cast_shadow() || !g->is_visible_in_tree()) continue;
            AABB box = g->global_aabb();
            if (!g->range_allows(glm::distance(v.eye, box.center()))) continue;
            if (!v.caster_frustum.intersects(box)) continue;
            const Transform3D& t = g->global_transform();
            if (auto* mi = dynamic_cast<MeshInstance3D*>(g)) {
                if (!mi->mesh()) continue;
                const auto& surfaces = cache.mesh(mi->mesh());
                bool is_still =
                    still_frames(g, t, mi->mesh()->id(), mi->mesh()->version()) >= STILL_FRAMES;
                uint32_t mask = 0;
                for (int i = 0; i < int(surfaces.size()); ++i)
                    if (surfaces[size_t(i)].index_count && casts(mi->active_material(i).get())) {
                        (is_still ? still : moving).add(surfaces[size_t(i)], t);
                        mask |= 1u << (i & 31);
                    }
                if (!is_still && mask) footprint(box);
                if (is_still && mask) {
                    const void* id = g;
                    uint64_t mesh = mi->mesh()->id(), version = mi->mesh()->version();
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
                    const Material* m = p->material_override()
                                            ? p->material_override().get()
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

        Target& t = *v.target;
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
    }

    // Lays out a label's text (cached until it changes) and queues its quads.
    void add_label(const ViewSetup& v, const Camera3D& camera, const Label3D& l) {
        if (l.text().empty() || l.modulate().a <= 0) return;
        LabelMesh& mesh = label_meshes[&l];
        mesh.seen = true;
        if (mesh.text != l.text() || mesh.font_size != l.font_size() ||
            mesh.outline != l.outline_size() || mesh.pixel_size != l.pixel_size() ||
            mesh.modulate != l.modulate() || mesh.outline_modulate != l.outline_modulate() ||
            mesh.vertices.empty())
            layout_label(l, mesh);
        if (mesh.vertices.empty()) return;

        LabelDraw d;
        d.label = &l;
        Transform3D t = l.global_transform();
        if (l.billboard()) {
            glm::vec3 scale = basis::scale_of(t.basis);
            glm::mat3 cam = basis::orthonormalized(camera.global_transform().basis);
            t.basis = cam * basis::from_scale(scale);
        }
        d.node = t.to_mat4();
        d.first = label_stream.size();
        d.runs = mesh.runs;
        d.no_depth_test = l.no_depth_test();
        label_stream.insert(label_stream.end(), mesh.vertices.begin(), mesh.vertices.end());
        labels_.push_back(std::move(d));

        Draw draw;
        draw.label = int(labels_.size() - 1);
        draw.bounds = l.global_aabb();
        draw.depth = view_depth(v, draw.bounds);
        draw.order = submit_order++;
        (l.no_depth_test() ? on_top : transparent).push_back(draw);
    }

    void layout_label(const Label3D& l, LabelMesh& mesh) {
        mesh.text = l.text();
        mesh.font_size = l.font_size();
        mesh.outline = l.outline_size();
        mesh.pixel_size = l.pixel_size();
        mesh.modulate = l.modulate();
        mesh.outline_modulate = l.outline_modulate();
        mesh.vertices.clear();
        mesh.runs.clear();

        FontLibrary& fonts = FontLibrary::shared();
        // Past the library's largest size the glyphs are scaled up instead.
        int size = std::clamp(l.font_size(), FontLibrary::MIN_SIZE, FontLibrary::MAX_SIZE);
        float scale = l.pixel_size() * float(l.font_size()) / float(size);
        TextStyle style;
        style.font = Font::Regular;
        style.font_size = size;
        style.outline = std::clamp(int(std::lround(l.outline_size() * float(size) / l.font_size())),
                                   0, FontLibrary::MAX_OUTLINE);
        style.align = HAlign::Center;
        TextLayout layout = fonts.layout(l.text(), style);
        const GlyphAtlas& atlas = fonts.atlas();
        float half_w = layout.size.width * 0.5f, half_h = layout.size.height * 0.5f;
        // The modulate's alpha fades text and outline alike (a uniform at the draw).
        glm::vec4 fill(linear(l.modulate()), 1.0f);
        glm::vec4 outline = linear_alpha(l.outline_modulate());

        auto emit = [&](const GlyphQuad& q, glm::vec4 color) {
            if (q.page < 0 || q.page >= atlas.page_count()) return;
            const AtlasPage& page = atlas.page(q.page);
            if (page.width <= 0 || page.height <= 0) return;
            if (mesh.runs.empty() || mesh.runs.back().page != q.page)
                mesh.runs.push_back({q.page, mesh.vertices.size(), 0});
            float x0 = (q.dst.x - half_w) * scale, x1 = (q.dst.x + q.dst.w - half_w) * scale;
            float y0 = (half_h - q.dst.y) * scale, y1 = (half_h - q.dst.y - q.dst.h) * scale;
            float u0 = float(q.src_x) / page.width, u1 = float(q.src_x + q.src_w) / page.width;
            float v0 = float(q.src_y) / page.height, v1 = float(q.src_y + q.src_h) / page.height;
            LabelVertex a{{x0, y0, 0}, {u0, v0}, color}, b{{x1, y0, 0}, {u1, v0}, color},
                c{{x1, y1, 0}, {u1, v1}, color}, d{{x0, y1, 0}, {u0, v1}, color};
            mesh.vertices.insert(mesh.vertices.end(), {a, b, c, a, c, d});
            mesh.runs.back().count += 6;
        };
        if (style.outline > 0 && l.outline_modulate().a > 0)
            for (const GlyphQuad& q : layout.outline_quads) emit(q, outline);
        for (const GlyphQuad& q : layout.fill_quads) emit(q, fill);
    }

    template <class T>
    static void upload(GLuint vbo, const std::vector<T>& data, size_t& capacity) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        size_t bytes = data.size() * sizeof(T);
        // A fresh store each time lets the driver keep the last view's data in flight.
        if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(std::max<size_t>(capacity, 64)), nullptr,
                     GL_STREAM_DRAW);
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data.data());
    }

    void upload_streams() {
        upload(stream_vbo, stream, stream_capacity);
        if (!label_stream.empty()) upload(label_vbo, label_stream, label_capacity);
    }

    // ---- passes ----

    void draw_casters(const std::vector<Draw>& list) {
        GLint node_loc = depth.location("u_node");
        for (const Draw& d : list) {
            glUniformMatrix4fv(node_loc, 1, GL_FALSE, glm::value_ptr(d.node));
            glBindVertexArray(d.surface->vao);
            gl::bind_instances(d.stream ? stream_vbo : d.instance_buffer, d.first);
            draw_elements(*d.surface, d.count);
        }
    }

    // The sun's shadow map: the still casters' layer when it changed, then, when anything
    // moves, a copy of it with the moving casters drawn in.
    void shadow_pass(ViewSetup& v, FrameBlock& block) {
        Target& t = *v.target;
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
            t.dirty = v.moving_rects;
            glBindFramebuffer(GL_FRAMEBUFFER, t.shadow_fbo);
            draw_casters(casters);
            v.shadow_sampled = t.shadow_tex;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameBlock), &block);
    }

    // Blend, depth and cull state of a material's draws.
    void apply_state(const Material* m) {
        bool transparent_draw = is_transparent(m);
        bool depth_write = true, depth_test = true, cull = true, additive = false;
        if (auto* sm = dynamic_cast<const ShaderMaterial*>(m)) {
            if (sm->shader() == BUILD_GRID_SHADER) depth_write = false, cull = false;
        } else {
            const StandardMaterial3D& s = standard_of(m);
            depth_write = s.writes_depth();
            depth_test = !s.no_depth_test;
            cull = !s.double_sided;
            additive = s.blend_mode == StandardMaterial3D::BlendMode::Add;
        }
        if (transparent_draw) {
            glEnable(GL_BLEND);
            if (additive)
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            else
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                    GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glDepthMask(depth_write ? GL_TRUE : GL_FALSE);
        if (depth_test)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        if (cull) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
    }

    void set_material_uniforms(gl::Program& p, const Material* m) {
        if (auto* sm = dynamic_cast<const ShaderMaterial*>(m);
            sm && sm->shader() == BUILD_GRID_SHADER) {
            Color tint = sm->get_color("tint", Color(0.3f, 1.0f, 0.4f, 0.6f));
            glUniform4fv(p.location("u_tint"), 1, glm::value_ptr(linear_alpha(tint)));
            glUniform1f(p.location("u_cell"), std::max(sm->get_float("cell", 0.5f), 1e-3f));
            return;
        }
        const StandardMaterial3D& s = standard_of(m);
        glm::vec4 albedo = linear_alpha(s.albedo_color);
        if (s.transparency != StandardMaterial3D::Transparency::Alpha &&
            s.blend_mode == StandardMaterial3D::BlendMode::Mix)
            albedo.a = 1.0f;
        glUniform4fv(p.location("u_albedo"), 1, glm::value_ptr(albedo));
        glm::vec3 emission = s.emission_enabled
                                 ? linear(s.emission) * std::max(s.emission_energy, 0.0f)
                                 : glm::vec3(0);
        glUniform3fv(p.location("u_emission"), 1, glm::value_ptr(emission));
        glUniform3fv(p.location("u_uv_scale"), 1, glm::value_ptr(s.uv_scale));
        glUniform1f(p.location("u_sharpness"), std::max(s.triplanar_sharpness, 0.01f));
        glUniform4f(p.location("u_surface"), s.roughness, s.metallic, s.specular, 0);
        glUniform4f(p.location("u_rim"), s.rim, s.rim_tint, 0, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, cache.texture(s.albedo_texture));
    }

    // The nearest omni lights that reach the draw's bounds, set only when they change.
    // The nearest omni lights (at most MAX_OMNI) that reach `bounds`.
    int choose_omnis(const AABB& bounds, const Omni** chosen) const {
        if (omnis.empty()) return 0;
        struct Near {
            float d;
            const Omni* o;
        };
        Near found[64];
        int count = 0;
        glm::vec3 c = bounds.center();
        for (const Omni& o : omnis) {
            glm::vec3 q = glm::clamp(o.position, bounds.position, bounds.end());
            if (glm::distance(q, o.position) > o.range) continue;
            if (count < 64) found[count++] = {glm::distance(c, o.position), &o};
        }
        std::sort(found, found + count, [](const Near& a, const Near& b) { return a.d < b.d; });
        int n = std::min(count, MAX_OMNI);
        for (int i = 0; i < n; ++i) chosen[i] = found[i].o;
        return n;
    }

    // Sets the omni lights of a draw unless the program has them already.
    void set_omni_uniforms(gl::Program& p, const Omni* const* chosen, int n, bool force) {
        bool same = !force && n == bound_omni_count;
        for (int i = 0; same && i < n; ++i) same = chosen[i] == bound_omnis[i];
        if (same) return;
        bound_omni_count = n;
        glm::vec4 pos[MAX_OMNI], col[MAX_OMNI];
        for (int i = 0; i < n; ++i) {
            bound_omnis[i] = chosen[i];
            pos[i] = glm::vec4(chosen[i]->position, chosen[i]->range);
            col[i] = glm::vec4(chosen[i]->color, chosen[i]->attenuation);
        }
        glUniform1i(p.location("u_omni_count"), n);
        if (n) {
            glUniform4fv(p.location("u_omni_pos"), n, glm::value_ptr(pos[0]));
            glUniform4fv(p.location("u_omni_color"), n, glm::value_ptr(col[0]));
        }
    }

    void draw_list(const std::vector<Draw>& list) {
        gl::Program* current = nullptr;
        const Material* material = nullptr;
        const Omni* chosen[MAX_OMNI];
        for (const Draw& d : list) {
            if (d.label >= 0) {
                draw_label(labels_[size_t(d.label)]);
                current = nullptr;
                material = nullptr;
                continue;
            }
            bool lit = d.variant != GRID_VARIANT && !(d.variant & UNSHADED);
            int omni_count = lit ? choose_omnis(d.bounds, chosen) : 0;
            gl::Program* p = d.variant == GRID_VARIANT
                                 ? &grid
                                 : standard_program(d.variant | (omni_count ? OMNI : 0));
            if (!p) continue;
            bool fresh = p != current;
            if (fresh) {
                glUseProgram(p->id());
                current = p;
                material = nullptr;
            }
            if (d.material != material) {
                apply_state(d.material);
                set_material_uniforms(*p, d.material);
                material = d.material;
            }
            if (omni_count) set_omni_uniforms(*p, chosen, omni_count, fresh);
            glUniformMatrix4fv(p->location("u_node"), 1, GL_FALSE, glm::value_ptr(d.node));
            glBindVertexArray(d.surface->vao);
            gl::bind_instances(d.stream ? stream_vbo : d.instance_buffer, d.first);
            draw_elements(*d.surface, d.count);
        }
    }

    void draw_label(const LabelDraw& d) {
        glUseProgram(label.id());
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        if (d.no_depth_test)
            glDisable(GL_DEPTH_TEST);
        else
            glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glUniformMatrix4fv(label.location("u_node"), 1, GL_FALSE, glm::value_ptr(d.node));
        glUniform1f(label.location("u_alpha"), math::clamp01(d.label->modulate().a));
        label.set_sampler("u_atlas", 0);
        glBindVertexArray(label_vao);
        const GlyphAtlas& atlas = FontLibrary::shared().atlas();
        glActiveTexture(GL_TEXTURE0);
        for (const auto& run : d.runs) {
            if (run.page >= atlas.page_count()) continue;
            glBindTexture(GL_TEXTURE_2D, cache.atlas_page(run.page, atlas.page(run.page)));
            glDrawArrays(GL_TRIANGLES, GLint(d.first + run.first), GLsizei(run.count));
            ++draw_calls;
            triangles += int64_t(run.count / 3);
        }
    }

    void draw_sky(const ViewSetup& v, const Environment& env, const FrameBlock& block) {
        const ProceduralSky& s = *env.sky;
        SkyLook look = sky_look(s);
        glUseProgram(sky.id());
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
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
        glDepthMask(GL_TRUE);
    }

    void ssao_pass(Target& t, const ViewSetup& v) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glBindFramebuffer(GL_FRAMEBUFFER, t.ao_fbo[0]);
        glViewport(0, 0, t.ao_size.x, t.ao_size.y);
        glUseProgram(ssao.id());
        ssao.set_sampler("u_depth", 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t.scene_depth);
        glUniform4f(ssao.location("u_proj"), v.proj[0][0], v.proj[1][1], v.proj[2][2],
                    v.proj[3][2]);
        // Half the projection's vertical scale: uv of the height per metre at 1 m.
        glUniform1f(ssao.location("u_radius_uv"), v.proj[1][1] * 0.5f);
        glUniform1f(ssao.location("u_aspect"), float(t.render_size.x) / float(t.render_size.y));
        draw_fullscreen();

        glBindFramebuffer(GL_FRAMEBUFFER, t.ao_fbo[1]);
        glUseProgram(blur.id());
        blur.set_sampler("u_source", 0);
        glBindTexture(GL_TEXTURE_2D, t.ao_tex[0]);
        glUniform2f(blur.location("u_texel"), 1.0f / t.ao_size.x, 1.0f / t.ao_size.y);
        draw_fullscreen();
    }

    void post_pass(Target& t, const Environment& env, bool ao, GLuint out_fbo,
                   glm::ivec2 out_size) {
        glBindFramebuffer(GL_FRAMEBUFFER, out_fbo);
        glViewport(0, 0, out_size.x, out_size.y);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glUseProgram(post.id());
        post.set_sampler("u_color", 0);
        post.set_sampler("u_ao", 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, ao ? t.ao_tex[1] : 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t.scene_color);
        glUniform1i(post.location("u_use_ao"), ao ? 1 : 0);
        glUniform1i(post.location("u_adjust"), env.adjustment_enabled ? 1 : 0);
        glUniform3f(post.location("u_bcs"), env.adjustment_brightness, env.adjustment_contrast,
                    env.adjustment_saturation);
        draw_fullscreen();
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }

    // ---- 2D ----

    enum class CanvasMode { Color = 0, Coverage = 1, Rgba = 2 };

    void begin_canvas(glm::vec2 target) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(canvas.id());
        glUniform2f(canvas.location("u_target"), target.x, target.y);
        canvas.set_sampler("u_texture", 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(canvas_vao);
    }

    void end_canvas() {
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
    }

    void upload_canvas(const std::vector<CanvasVertex>& vertices,
                       const std::vector<uint32_t>& indices) {
        glBindBuffer(GL_ARRAY_BUFFER, canvas_vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(CanvasVertex)),
                     vertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STREAM_DRAW);
    }

    void draw_canvas_range(GLuint texture, CanvasMode mode, bool flip_v, uint32_t first,
                           uint32_t count) {
        glUniform1i(canvas.location("u_mode"), int(mode));
        glUniform1i(canvas.location("u_flip_v"), flip_v ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, texture ? texture : cache.white_texture());
        glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(size_t(first) * sizeof(uint32_t)));
        ++draw_calls;
        triangles += int64_t(count / 3);
    }

    // A sub-viewport's finished picture, or 0 before it is drawn.
    GLuint picture_of(const Viewport* viewport) const {
        auto it = targets.find(viewport);
        return it != targets.end() && it->second.drawn ? it->second.out_color : 0;
    }

    // The shown split views, each stretched over its rect.
    void compose_views(glm::ivec2 size) {
        const auto& shown = server.shown_views();
        if (shown.empty()) return;
        begin_canvas(glm::vec2(size));
        for (const auto& view : shown) {
            GLuint picture = picture_of(view.viewport);
            if (!picture) continue;
            glm::vec2 p0(view.rect.position), p1 = p0 + glm::vec2(view.rect.size);
            std::vector<CanvasVertex> quad{{{p0.x, p0.y}, {0, 0}, colors::WHITE},
                                           {{p1.x, p0.y}, {1, 0}, colors::WHITE},
                                           {{p1.x, p1.y}, {1, 1}, colors::WHITE},
                                           {{p0.x, p1.y}, {0, 1}, colors::WHITE}};
            upload_canvas(quad, {0, 1, 2, 0, 2, 3});
            draw_canvas_range(picture, CanvasMode::Rgba, true, 0, 6);
        }
        end_canvas();
    }

    // The interface's triangles over everything, batch by batch (straight alpha).
    void draw_interface(const DrawList& list, glm::ivec2 size) {
        if (list.empty() || list.vertices.empty()) return;
        glm::vec2 target =
            list.target_size.x > 0 && list.target_size.y > 0 ? list.target_size : glm::vec2(size);
        begin_canvas(target);
        upload_canvas(list.vertices, list.indices);
        glm::vec2 scale = glm::vec2(size) / target;
        const GlyphAtlas& atlas = FontLibrary::shared().atlas();
        for (const DrawBatch& b : list.batches) {
            if (b.index_count == 0 || size_t(b.index_start) + b.index_count > list.indices.size())
                continue;
            GLuint texture = 0;
            CanvasMode mode = CanvasMode::Color;
            bool flip = false;
            switch (b.texture.kind) {
                case TextureKind::None:
                    break;
                case TextureKind::Atlas:
                    if (b.texture.atlas_page < 0 || b.texture.atlas_page >= atlas.page_count())
                        continue;
                    texture =
                        cache.atlas_page(b.texture.atlas_page, atlas.page(b.texture.atlas_page));
                    mode = CanvasMode::Coverage;
                    break;
                case TextureKind::Image:
                    if (auto* view = dynamic_cast<const ViewportTexture*>(b.texture.image.get())) {
                        texture = picture_of(view->viewport());
                        flip = true;
                    } else if (b.texture.image) {
                        texture = cache.canvas_texture(b.texture.image);
                    }
                    if (!texture) continue;
                    mode = CanvasMode::Rgba;
                    break;
            }
            if (b.clipped) {
                // Units to pixels; GL counts rows from the bottom.
                glm::vec2 lo = glm::floor(b.scissor.position * scale);
                glm::vec2 hi = glm::ceil(b.scissor.end() * scale);
                lo = glm::clamp(lo, glm::vec2(0), glm::vec2(size));
                hi = glm::clamp(hi, lo, glm::vec2(size));
                glEnable(GL_SCISSOR_TEST);
                glScissor(GLint(lo.x), GLint(size.y - hi.y), GLsizei(hi.x - lo.x),
                          GLsizei(hi.y - lo.y));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            draw_canvas_range(texture, mode, flip, b.index_start, b.index_count);
        }
        end_canvas();
    }

    // Keeps the finished screen for captures: the back buffer is gone once it is shown.
    void copy_screen(glm::ivec2 size) {
        if (!screen_copy_fbo || screen_copy_size != size) {
            glDeleteFramebuffers(1, &screen_copy_fbo);
            glDeleteTextures(1, &screen_copy_tex);
            screen_copy_tex = make_texture(GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
            screen_copy_fbo = make_fbo(screen_copy_tex, 0);
            screen_copy_size = size;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screen_copy_fbo);
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        screen_drawn = true;
    }

    // ---- RenderBackend ----

    io::Image capture(const Viewport& viewport) override {
        GLint old = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &old);
        io::Image shot;
        if (&viewport == &tree.server<RenderWorld>().main_viewport()) {
            if (screen_drawn) shot = read_pixels(screen_copy_fbo, screen_copy_size);
        } else {
            auto it = targets.find(&viewport);
            if (it != targets.end() && it->second.drawn)
                shot = read_pixels(it->second.out_fbo, it->second.out_size);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(old));
        return shot;
    }
};

std::unique_ptr<Renderer> Renderer::create(SceneTree& tree) {
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
        console::warn("[Renderer] OpenGL 3.3 is missing: nothing is drawn");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(tree);
    if (!impl->init()) return nullptr;
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

void Renderer::draw(glm::ivec2 drawable_size) { impl_->draw(drawable_size); }

}  // namespace engine
