#include <glm/trigonometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/render/internal/renderer_impl.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/image_texture.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/noise.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/render_world.h"
#include "engine/scene/world_environment.h"

namespace engine {

namespace {

// Frames the first drawn frames of a menu get before the warm-up takes its share of them.
constexpr int WARM_AFTER_FRAMES = 5;
// The hidden view's size (pixels): the shaders do not depend on it, the cost does.
constexpr glm::ivec2 WARM_VIEW{64, 36};

}  // namespace

// A software rasteriser compiles a program's machine code on its first draw in each state
// (target formats, blending, textures), so the hidden scene draws every kind of surface the
// yard shows through the same passes: the shadow map, sky, occlusion and the post pass.
struct Renderer::Impl::WarmUp {
    SceneTree tree;
    Target target;
    std::vector<MeshInstance3D*> shown_in_turn;  // one more becomes visible each step
    size_t step = 0;

    WarmUp() {
        Node* root = tree.root();
        auto* we = root->make_child<WorldEnvironment>();
        auto env = std::make_shared<Environment>();
        env->ssao_enabled = true;
        env->tonemap_mode = Environment::ToneMapper::Filmic;
        we->set_environment(env);
        auto* sun = root->make_child<DirectionalLight3D>();
        sun->set_rotation({glm::radians(-55.0f), glm::radians(35.0f), 0.0f});
        sun->set_shadow_enabled(true);
        auto* camera = root->make_child<Camera3D>();
        camera->set_position({0.0f, 2.0f, 6.0f});
        camera->make_current();
        tree.server<RenderWorld>().main_viewport().set_size(WARM_VIEW);

        Noise noise;
        auto texture = ImageTexture::create_from_image(noise.seamless_image(64, 64));
        auto material = [] { return std::make_shared<StandardMaterial3D>(); };
        auto add = [&](std::shared_ptr<StandardMaterial3D> m, glm::vec3 at) {
            auto* mi = root->make_child<MeshInstance3D>();
            mi->set_mesh(std::make_shared<BoxMesh>(glm::vec3(1.0f)));
            mi->set_material_override(std::move(m));
            mi->set_position(at);
            return mi;
        };
        // The ground: plain, lit and shadowed, drawn from the first step on.
        add(material(), {0.0f, -0.5f, 0.0f})->set_scale(glm::vec3(8.0f, 1.0f, 8.0f));
        auto rim = material();
        rim->albedo_texture = texture;
        rim->triplanar = true;
        rim->rim_enabled = true;
        rim->rim = 0.5f;
        auto world = material();
        world->albedo_texture = texture;
        world->triplanar = true;
        world->world_triplanar = true;
        auto painted = material();
        painted->vertex_color_use_as_albedo = true;
        painted->vertex_color_is_srgb = true;
        auto glass = material();
        glass->albedo_color = Color(1.0f, 1.0f, 1.0f, 0.5f);
        glass->transparency = StandardMaterial3D::Transparency::Alpha;
        auto flat = material();
        flat->unshaded = true;
        for (auto& m : {rim, world, world, painted, glass, flat}) {
            MeshInstance3D* mi = add(m, {0.0f, 0.5f, 0.0f});
            mi->set_visible(false);
            shown_in_turn.push_back(mi);
        }
        // World triplanar on a box along the axes takes one projection a face; turned, all three.
        shown_in_turn[2]->set_rotation({0.0f, glm::radians(30.0f), 0.0f});
        // Two plain boxes of one mesh in two colours: one draw with a colour per copy.
        MeshInstance3D* twins = add(material(), {-1.5f, 0.5f, 0.0f});
        auto* twin = twins->make_child<MeshInstance3D>();
        twin->set_mesh(twins->mesh());
        twin->set_material_override(std::make_shared<StandardMaterial3D>(Color(0.8f, 0.3f, 0.2f)));
        twin->set_position({3.0f, 0.0f, 0.0f});
        twins->set_visible(false);
        shown_in_turn.push_back(twins);
    }
};

void Renderer::Impl::WarmUpDeleter::operator()(WarmUp* w) const {
    free_target(w->target);
    delete w;
}

void Renderer::Impl::warm_step() {
    if (warm_done || ++warm_wait <= WARM_AFTER_FRAMES) return;
    if (!warm) warm.reset(new WarmUp());
    // The frame's figures are the real views'.
    const int calls = draw_calls, objs = objects;
    const int64_t tris = triangles;
    WarmUp& w = *warm;
    if (w.step > 0 && w.step <= w.shown_in_turn.size())
        w.shown_in_turn[w.step - 1]->set_visible(true);
    RenderWorld& world = w.tree.server<RenderWorld>();
    Target& t = w.target;
    ensure_out(t, WARM_VIEW);
    std::vector<ViewFinish> finish;
    render_view(world, world.main_viewport(), t, t.out_fbo, WARM_VIEW, finish);
    finish_views(finish);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    draw_calls = calls;
    objects = objs;
    triangles = tris;
    // Every kind drawn: the hidden scene and its target go.
    if (++w.step > w.shown_in_turn.size()) {
        warm.reset();
        warm_done = true;
        server.set_warm_up(false);
    }
}

}  // namespace engine
