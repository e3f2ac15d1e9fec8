#pragma once
// Private to the renderer: the GL side of `Renderer`, shared by its passes. Never include
// this outside engine/render/*.cpp.
//
// Where each part lives:
//   renderer.cpp        set-up, the frame, captures
//   render_targets.cpp  framebuffers and textures of a viewport
//   view_pass.cpp       one view: its lights, its lists, its passes in order
//   draw_lists.cpp      what to draw: variants, merged opaque copies, sorting
//   mesh_pass.cpp       drawing the lists: material state, uniforms, omni lights
//   shadow_pass.cpp     the sun's shadow map: fitting, casters, the still and moving layers
//   label_pass.cpp      3D labels: text layout and drawing
//   sky_pass.cpp        the sky, its ambient light, ambient occlusion and the post pass
//   canvas_pass.cpp     2D: split views and the interface over the 3D view
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/internal/gl_program.h"
#include "engine/render/internal/gpu_cache.h"
#include "engine/render/render_server.h"
#include "engine/render/renderer.h"
#include "engine/scene/aabb.h"
#include "engine/scene/frustum.h"
#include "engine/scene/primitives/primitive_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "engine/scene/transform.h"
#include "engine/ui/draw_list.h"

namespace engine {

class Camera3D;
class DirectionalLight3D;
struct Environment;
class GeometryInstance3D;
class Label3D;
class Material;
class Mesh;
class MeshInstance3D;
class MultiMeshInstance3D;
class RenderWorld;
class SceneTree;
class SubViewport;
class Viewport;

struct Renderer::Impl final : RenderBackend {
    static constexpr int MAX_OMNI = RenderSettings::MAX_OMNI_LIGHTS;
    static constexpr int MAX_DIRECTIONAL = 3;
    /// Metres toward the sun beyond the shadowed area where casters still shadow it.
    static constexpr float SHADOW_CASTER_REACH = 60.0f;
    static constexpr int PRUNE_EVERY_FRAMES = 120;
    /// Frames a caster must stay put before it joins the cached layer of the shadow map.
    static constexpr int STILL_FRAMES = 20;
    /// Casters that have kept still join that layer only on every this many frames.
    static constexpr int STILL_JOIN_EVERY = 4;
    /// The shadow map's region moves in steps of this part of the shadow distance, so that the
    /// cached layer lasts while the camera moves about.
    static constexpr float SHADOW_STEP = 0.125f;
    /// The shared map's widening is rounded up to this part of a step.
    static constexpr float SHADOW_SPREAD_GRAIN = 0.25f;
    /// Split views whose eyes lie within this part of the shadow distance of their middle
    /// share one shadow map a frame.
    static constexpr float SHADOW_SHARE_SPREAD = 0.4f;
    /// A list of at least `HAND_OVER_MIN_DRAWS` draws is handed to the rasteriser in this many
    /// parts: a software rasteriser starts on pixels only when given them, so the first part's
    /// pixels are filled while the main thread still sets up the rest.
    static constexpr int HAND_OVER_PARTS = 4;
    static constexpr size_t HAND_OVER_MIN_DRAWS = 16;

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
        SKINNED = 1 << 13,
        // World triplanar on faces that each look along an axis: one projection a face,
        // worked out per vertex.
        TRIPLANAR_FLAT = 1 << 14,
        // Each copy brings its own albedo: plain materials alike but for their colour draw as one.
        COPY_ALBEDO = 1 << 15,
    };
    static constexpr int GRID_VARIANT = -1;

    // ---- colours and copies ----

    static float srgb_to_linear(float c) {
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    static glm::vec3 linear(const Color& c) {
        return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)};
    }
    static glm::vec4 linear_alpha(const Color& c) { return glm::vec4(linear(c), c.a); }
    /// The light a material gives off, linear.
    static glm::vec3 emission_of(const StandardMaterial3D& s) {
        return s.emission_enabled ? linear(s.emission) * std::max(s.emission_energy, 0.0f)
                                  : glm::vec3(0.0f);
    }

    static gl::Instance instance_of(const Transform3D& t, const Color& c) {
        return {{t.basis[0][0], t.basis[1][0], t.basis[2][0], t.origin.x},
                {t.basis[0][1], t.basis[1][1], t.basis[2][1], t.origin.y},
                {t.basis[0][2], t.basis[1][2], t.basis[2][2], t.origin.z},
                {c.r, c.g, c.b, c.a}};
    }

    // ---- GL data ----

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

    static void free_target(Target& t);
    static GLuint make_texture(GLint internal, glm::ivec2 size, GLenum format, GLenum type,
                               GLint filter);
    static GLuint make_fbo(GLuint color, GLuint depth);

    // ---- what one view draws ----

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
        // A skinned draw's joint matrices: rows [joints_first, joints_first + 3 x joint_count)
        // of `joint_rows`.
        size_t joints_first = 0;
        int joint_count = 0;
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
    struct Motion {
        Transform3D transform;
        uint64_t id = 0, version = 0, frame = 0;
        int still = 0;
    };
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
        Target* shadow_target = nullptr;       // holds the shadow maps: the view's, or shared
        GLuint shadow_sampled = 0;             // the map the view's draws read
        bool redraw_still = false;             // the still casters' layer is drawn again
        std::vector<glm::ivec4> moving_rects;  // where the moving casters fall in the map
        Frustum frustum;                       // the camera's view volume
        float focal_pixels = 0.0f;             // pixels a metre spans one metre from the eye
        float shadow_texels_per_metre = 0.0f;  // texels a metre spans in the shadow map
    };
    // Opaque draws of the same surface and material become one instanced draw.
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
    enum class CanvasMode { Color = 0, Coverage = 1, Rgba = 2 };

    // ---- state ----

    SceneTree& tree;
    RenderServer& server;
    gl::GpuCache cache;
    std::map<int, std::unique_ptr<gl::Program>> standard;
    gl::Program grid, depth, depth_skinned, label, sky, ssao, blur, post;
    // The interface's program for each `CanvasMode`: a plain colour samples no texture.
    gl::Program canvas[3];
    gl::Program* canvas_bound = nullptr;
    glm::vec2 canvas_target{0.0f};
    GLuint frame_ubo = 0, stream_vbo = 0, label_vbo = 0, canvas_vao = 0, canvas_vbo = 0,
           canvas_ebo = 0, empty_vao = 0, label_vao = 0;
    size_t stream_capacity = 0, label_capacity = 0;
    int shadow_size = 0;  // of the view being drawn
    GLuint screen_copy_fbo = 0, screen_copy_tex = 0;
    glm::ivec2 screen_copy_size{0};
    bool screen_drawn = false;
    // A drawn frame not yet copied, and its size.
    bool screen_pending = false;
    glm::ivec2 screen_pending_size{0};
    void keep_screen();
    std::unordered_map<const Viewport*, Target> targets;
    // One sun shadow map for the split views of a frame: fitted around all their eyes, drawn
    // by the first of them and read by the others.
    struct SharedShadow {
        bool on = false;      // this frame's split views share it
        bool drawn = false;   // the first of them has drawn it this frame
        glm::vec3 centre{0};  // the middle of their eyes
        float spread = 0.0f;  // the farthest eye from the middle (m)
        GLuint sampled = 0;   // the map they read
        Target target;        // holds the shared maps
    } shared_shadow;
    std::unordered_map<const Label3D*, LabelMesh> label_meshes;
    StandardMaterial3D default_material;
    uint64_t frames = 0;
    /// The views' depth runs from 1 at the near plane to 0 at the far one, in a float buffer.
    bool reversed_z = false;

    // Per-frame counters.
    int draw_calls = 0;
    int64_t triangles = 0;
    int objects = 0;

    // Per-view scratch.
    std::vector<GeometryInstance3D*> visible;
    std::vector<gl::Instance> stream;
    std::vector<glm::vec4> joint_rows;  // the skinned draws' joint matrices, three rows each
    std::vector<LabelVertex> label_stream;
    std::vector<Draw> opaque, transparent, on_top, casters, still_casters;
    std::unordered_map<const GeometryInstance3D*, Motion> motion;
    std::vector<LabelDraw> labels_;
    std::vector<Omni> omnis;
    const Omni* bound_omnis[MAX_OMNI]{};
    int bound_omni_count = -1;
    std::vector<Batch> batches;
    std::vector<gl::Instance> level_copies[PrimitiveMesh::LOD_LEVELS];
    std::unordered_map<OpaqueKey, size_t, OpaqueKeyHash> batch_index;
    // The frame draws several split views: opaque draws go by program and material, not depth.
    bool sort_by_state = false;
    int submit_order = 0;

    Impl(SceneTree& t) : tree(t), server(t.server<RenderServer>()) {}
    ~Impl() override;

    // ---- set-up (renderer.cpp) ----

    bool build(gl::Program& p, const char* vs, const char* fs, const std::string& defines);
    bool init();
    gl::Program* standard_program(int variant);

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

    // ---- the frame (renderer.cpp) ----

    void draw(glm::ivec2 size);
    void prune(RenderWorld& world);
    Image capture(const Viewport& viewport) override;

    // ---- render targets (render_targets.cpp) ----

    void ensure_out(Target& t, glm::ivec2 size);
    void ensure_scene(Target& t, glm::ivec2 size, bool ao, float ao_scale);
    static void make_shadow_map(GLuint& tex, GLuint& fbo, int size);

    // ---- one view (view_pass.cpp) ----

    /// What the passes after a view's scene need. Those passes read the scene's pictures, and a
    /// software rasteriser finishes a picture before a pass may read it: drawn for all the
    /// frame's views together, each kind of pass waits once, and the main thread sets up the
    /// next view's scene while the rasteriser still fills the last one.
    struct ViewFinish {
        Target* target = nullptr;
        const Environment* env = nullptr;
        glm::mat4 proj{1.0f};
        bool ao = false;
        GLuint out_fbo = 0;
        glm::ivec2 out_size{0};
    };
    /// Draws a view's scene (shadow map, surfaces, sky) and adds what finishes it to `finish`.
    void render_view(RenderWorld& world, Viewport& viewport, Target& t, GLuint out_fbo,
                     glm::ivec2 out_size, std::vector<ViewFinish>& finish,
                     bool shares_shadow = false);
    /// Ambient occlusion, its blur and the post pass of every view in `finish`, kind by kind.
    void finish_views(const std::vector<ViewFinish>& finish);
    /// Whether the split views about to be drawn can share one shadow map, and around where.
    void plan_shared_shadow(RenderWorld& world, const std::vector<SubViewport*>& views);
    void setup_lights(RenderWorld& world, const Camera3D& camera, ViewSetup& v, FrameBlock& block);

    // ---- what to draw (draw_lists.cpp) ----

    const Material* resolve(const Material* m) const { return m ? m : &default_material; }
    int variant_of(const Material* m, const ViewSetup& view) const;
    /// `variant` with one projection a face when world triplanar meets faces along the axes.
    static int flat_triplanar(int variant, const gl::Surface& s, const Transform3D& t);
    const StandardMaterial3D& standard_of(const Material* m) const;
    bool is_transparent(const Material* m) const;
    bool ignores_depth(const Material* m) const;
    float view_depth(const ViewSetup& v, const AABB& box) const {
        return glm::dot(box.center() - v.eye, v.forward);
    }
    // The depth of a box's far side.
    float far_depth(const ViewSetup& v, const AABB& box) const {
        return view_depth(v, box) + glm::length(box.size) * 0.5f;
    }
    // Puts one surface's draw in the right list: opaque draws of the same surface and material
    // become one instanced draw (merged later), others are drawn one by one, back to front.
    void add_surface(const ViewSetup& v, const gl::Surface& s, const Material* m,
                     const Transform3D& t, const AABB& world_box, bool overlay);
    // A skinned mesh's surfaces, each drawn alone with the mesh's joint matrices.
    void add_skinned(const ViewSetup& v, const MeshInstance3D& mi,
                     const std::vector<gl::Surface>& surfaces);
    void set_joint_uniforms(gl::Program& p, const Draw& d);
    void add_instanced(const ViewSetup& v, const gl::Surface& s, const Material* m, GLuint buffer,
                       size_t first, int count, bool in_stream, const glm::mat4& node,
                       const AABB& world_box);
    /// The mesh drawn for `mi` where a metre spans `pixels_per_metre` pixels: the coarsest
    /// copy of a round shape whose facets do not show there, else its own mesh.
    std::shared_ptr<Mesh> detail_of(const MeshInstance3D& mi, float pixels_per_metre) const;
    /// Pixels a metre spans at the near side of a ball (`centre`, `radius`) in view `v`.
    static float pixels_per_metre(const ViewSetup& v, glm::vec3 centre, float radius) {
        return v.focal_pixels / std::max(glm::distance(v.eye, centre) - radius, 0.05f);
    }
    static float pixels_per_metre(const ViewSetup& v, const AABB& box) {
        return pixels_per_metre(v, box.center(), glm::length(box.size) * 0.5f);
    }
    /// The largest stretch of a basis: how big its curves look.
    static float largest_scale(const glm::mat3& b) {
        const glm::vec3 s = glm::abs(basis::scale_of(b));
        return std::max({s.x, s.y, s.z});
    }
    /// Multimeshes with at least this many copies are drawn copy by copy as the view asks.
    static constexpr int SPLIT_COPIES = 8;
    /// Draws the copies of a multimesh that the view shows, each at the detail its size on
    /// screen asks for; false when it has too few copies to be worth it.
    bool add_copies(const ViewSetup& v, const MultiMeshInstance3D& mm);
    void gather(const ViewSetup& v, const Camera3D& camera);
    /// Joins the opaque batches of one surface whose plain materials differ only in colour.
    void join_look_alikes();
    static std::array<float, 10> plain_look(const StandardMaterial3D& s);
    void upload_streams();

    // ---- drawing the lists (mesh_pass.cpp) ----

    void apply_state(const Material* m);
    void set_material_uniforms(gl::Program& p, const Material* m);
    int choose_omnis(const AABB& bounds, const Omni** chosen) const;
    void set_omni_uniforms(gl::Program& p, const Omni* const* chosen, int n, bool force);
    void draw_list(const std::vector<Draw>& list);

    // ---- shadows (shadow_pass.cpp) ----

    /// Fits the map around `centre` (the eye, or the middle of the eyes that share it),
    /// widened by `spread` metres.
    void fit_shadow(const Camera3D& camera, const DirectionalLight3D& sun, int map_size,
                    glm::vec3 centre, float spread, ViewSetup& v, FrameBlock& block);
    int still_frames(const GeometryInstance3D* g, const Transform3D& t, uint64_t id,
                     uint64_t version);
    void gather_casters(RenderWorld& world, ViewSetup& v);
    void draw_casters(const std::vector<Draw>& list);
    void shadow_pass(ViewSetup& v, FrameBlock& block);

    // ---- labels (label_pass.cpp) ----

    void add_label(const ViewSetup& v, const Camera3D& camera, const Label3D& l);
    void layout_label(const Label3D& l, LabelMesh& mesh);
    void draw_label(const LabelDraw& d);

    // ---- sky, ambient light and occlusion (sky_pass.cpp) ----

    void setup_environment(const Environment& env, FrameBlock& block);
    void draw_sky(const ViewSetup& v, const Environment& env, const FrameBlock& block);
    void begin_screen_pass(GLuint fbo, glm::ivec2 size);
    void ssao_pass(const ViewFinish& f);
    void blur_pass(const ViewFinish& f);
    void post_pass(const ViewFinish& f);

    // ---- warming the driver's shaders (warm_pass.cpp) ----

    /// A small hidden scene of the kinds of surface a lit view draws, shown a part more each
    /// step, and the target it is drawn into.
    struct WarmUp;
    struct WarmUpDeleter {
        void operator()(WarmUp* w) const;
    };
    std::unique_ptr<WarmUp, WarmUpDeleter> warm;
    bool warm_done = false;
    int warm_wait = 0;  // frames drawn since the warm-up was asked for
    void warm_step();

    // ---- 2D (canvas_pass.cpp) ----

    void begin_canvas(glm::vec2 target);
    void end_canvas();
    void upload_canvas(const std::vector<CanvasVertex>& vertices,
                       const std::vector<uint32_t>& indices);
    void draw_canvas_range(GLuint texture, CanvasMode mode, bool flip_v, uint32_t first,
                           uint32_t count);
    // A sub-viewport's finished picture, or 0 before it is drawn.
    GLuint picture_of(const Viewport* viewport) const {
        auto it = targets.find(viewport);
        return it != targets.end() && it->second.drawn ? it->second.out_color : 0;
    }
    void compose_views(glm::ivec2 size);
    void draw_interface(const DrawList& list, glm::ivec2 size);
    void copy_screen(glm::ivec2 size);
};

}  // namespace engine
