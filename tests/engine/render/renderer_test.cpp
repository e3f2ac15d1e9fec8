#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "engine/app/app.h"
#include "engine/app/window.h"
#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image_codec.h"
#include "engine/render/render_server.h"
#include "engine/render/viewport_texture.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/image_texture.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh_instance3d.h"
#include "engine/scene/noise.h"
#include "engine/scene/omni_light3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/plane_mesh.h"
#include "engine/scene/primitives/quad_mesh.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/render_world.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/skeleton3d.h"
#include "engine/scene/standard_material3d.h"
#include "engine/scene/sub_viewport.h"
#include "engine/scene/world_environment.h"
#include "engine/ui/panel.h"
#include "engine/ui/texture.h"
#include "engine/ui/ui_server.h"
#include "support/scoped_env.h"

using namespace engine;

namespace {

constexpr glm::ivec2 SCREEN{640, 360};
const glm::vec3 SUN_ROTATION{math::deg_to_rad(-55.0f), math::deg_to_rad(35.0f), 0.0f};

struct Rgb {
    float r, g, b;
    float luma() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
};

Rgb pixel(const Image& img, int x, int y) {
    x = std::clamp(x, 0, img.width() - 1);
    y = std::clamp(y, 0, img.height() - 1);
    const uint8_t* p = img.pixels().data() + (size_t(y) * img.width() + x) * Image::CHANNELS;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// The mean colour of a square of pixels around (x, y).
Rgb mean(const Image& img, glm::vec2 at, int half = 3) {
    Rgb sum{0, 0, 0};
    int n = 0;
    for (int y = int(at.y) - half; y <= int(at.y) + half; ++y)
        for (int x = int(at.x) - half; x <= int(at.x) + half; ++x) {
            Rgb p = pixel(img, x, y);
            sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b};
            ++n;
        }
    return {sum.r / n, sum.g / n, sum.b / n};
}

// A colour read back as drawn, within 8-bit rounding and a little filtering.
void expect_colour(Rgb got, Rgb want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 0.02f) << what;
    EXPECT_NEAR(got.g, want.g, 0.02f) << what;
    EXPECT_NEAR(got.b, want.b, 0.02f) << what;
}

// Pixels that differ by more than a little between two pictures of the same size, within a
// rectangle around `at`.
int changed_pixels(const Image& a, const Image& b, glm::vec2 at, int half) {
    int n = 0;
    for (int y = int(at.y) - half; y <= int(at.y) + half; ++y)
        for (int x = int(at.x) - half; x <= int(at.x) + half; ++x) {
            Rgb p = pixel(a, x, y), q = pixel(b, x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.06f) ++n;
        }
    return n;
}

std::shared_ptr<StandardMaterial3D> plain(Color c) {
    return std::make_shared<StandardMaterial3D>(c);
}

template <class M>
MeshInstance3D* add_mesh(Node* parent, std::shared_ptr<M> mesh, std::shared_ptr<Material> material,
                         glm::vec3 at, const char* name = "Mesh") {
    auto* mi = parent->make_child<MeshInstance3D>(name);
    mesh->set_material(std::move(material));
    mi->set_mesh(std::move(mesh));
    mi->set_position(at);
    return mi;
}

// A window on SDL's offscreen driver (a real GL context on the software rasteriser) with the
// test scene: a sky, fog, a sunlit ground with a tall box and its shadow, primitives in
// several materials, a lamp, particles, a label, a build grid and two split views.
class RendererTest : public ::testing::Test {
  protected:
    ScopedEnv no_x11_{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland_{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
    std::unique_ptr<App> app;

    Environment* env = nullptr;
    Camera3D* camera = nullptr;
    DirectionalLight3D* sun = nullptr;
    MeshInstance3D* tower = nullptr;
    Label3D* label = nullptr;
    CpuParticles3D* particles = nullptr;
    MeshInstance3D* grid = nullptr;
    SubViewport* views[2]{};
    Camera3D* view_cameras[2]{};

    void SetUp() override {
        AppSettings s;
        s.window_size = SCREEN;
        s.vsync = false;
        app = std::make_unique<App>(s);
        if (app->headless()) GTEST_SKIP() << "no GL context";
        ASSERT_TRUE(server().is_drawing()) << "the renderer did not start";
    }

    SceneTree& tree() { return app->tree(); }
    RenderServer& server() { return tree().server<RenderServer>(); }
    Node* root() { return tree().root(); }

    void build_scene(bool with_views = true) {
        auto* we = root()->make_child<WorldEnvironment>();
        auto e = std::make_shared<Environment>();
        e->sky->top_color = Color::hex("#5ea8f0");
        e->sky->horizon_color = Color::hex("#cfe8ff");
        e->sky->ground_horizon_color = Color::hex("#cfe8ff");
        e->sky->ground_bottom_color = Color::hex("#7fb04f");
        e->sky->sun_angle_max = 12.0f;
        e->sky->sun_curve = 0.12f;
        e->ambient_light_energy = 0.9f;
        e->tonemap_mode = Environment::ToneMapper::Filmic;
        e->ssao_enabled = true;
        e->fog_enabled = true;
        e->fog_density = 0.004f;
        e->fog_sky_affect = 0.0f;
        e->adjustment_enabled = true;
        we->set_environment(e);
        env = e.get();

        sun = root()->make_child<DirectionalLight3D>();
        sun->set_rotation(SUN_ROTATION);
        sun->set_energy(1.25f);
        sun->set_color(Color::hex("#fff4dd"));
        sun->set_shadow_enabled(true);
        sun->set_shadow_blur(1.6f);
        sun->set_angular_distance(1.2f);
        sun->set_shadow_max_distance(60.0f);

        add_mesh(root(), std::make_shared<BoxMesh>(glm::vec3(40, 1, 40)),
                 plain(Color::hex("#7fb04f")), {0, -0.5f, 0}, "Ground");
        tower = add_mesh(root(), std::make_shared<BoxMesh>(glm::vec3(1, 3, 1)),
                         plain(Color::hex("#d64f3d")), {0, 1.5f, 0}, "Tower");

        auto rim = plain(Color::hex("#3d8bd6"));
        rim->rim_enabled = true;
        rim->rim = 0.6f;
        rim->roughness = 0.4f;
        add_mesh(root(), std::make_shared<SphereMesh>(), rim, {-2.5f, 0.5f, 1.0f}, "Rim");

        auto glow = plain(Color::hex("#202020"));
        glow->emission_enabled = true;
        glow->emission = Color::hex("#ffd23f");
        glow->emission_energy = 2.0f;
        add_mesh(root(), std::make_shared<SphereMesh>(0.4f, 0.8f), glow, {2.5f, 0.4f, 1.0f},
                 "Glow");

        auto glass = plain(Color(0.6f, 0.9f, 1.0f, 0.4f));
        glass->transparency = StandardMaterial3D::Transparency::Alpha;
        add_mesh(root(), std::make_shared<BoxMesh>(glm::vec3(1.2f)), glass, {1.3f, 0.6f, 3.0f},
                 "Glass");

        Noise noise;
        noise.seed = 7;
        noise.frequency = 0.09f;
        noise.octaves = 3;
        auto wood = plain(Color::hex("#b78a5a"));
        wood->albedo_texture = ImageTexture::create_from_image(noise.seamless_image(64, 64));
        wood->triplanar = true;
        wood->world_triplanar = true;
        wood->uv_scale = glm::vec3(2.0f);
        add_mesh(root(), std::make_shared<BoxMesh>(glm::vec3(1.5f, 0.5f, 1.0f)), wood,
                 {-1.0f, 0.25f, 3.5f}, "Wood");

        auto flat = plain(Color::hex("#ff8fb8"));
        flat->unshaded = true;
        add_mesh(root(), std::make_shared<BoxMesh>(glm::vec3(0.6f)), flat, {-4.0f, 0.3f, -1.0f},
                 "Unshaded");

        auto* lamp = root()->make_child<OmniLight3D>();
        lamp->set_position({3.5f, 1.0f, -1.5f});
        lamp->set_color(Color::hex("#ff60ff"));
        lamp->set_energy(3.0f);
        lamp->set_range(3.0f);

        particles = root()->make_child<CpuParticles3D>();
        particles->set_position({-3.0f, 1.5f, -3.0f});
        auto puff = std::make_shared<SphereMesh>(0.12f, 0.24f, 8, 4);
        auto puff_mat = plain(colors::WHITE);
        puff_mat->vertex_color_use_as_albedo = true;
        puff->set_material(puff_mat);
        particles->set_mesh(puff);
        ParticleConfig& pc = particles->config();
        pc.amount = 40;
        pc.lifetime = 2.0f;
        pc.explosiveness = 1.0f;
        pc.spread = 60.0f;
        pc.initial_velocity_min = 0.5f;
        pc.initial_velocity_max = 1.0f;
        pc.gravity = glm::vec3(0.0f);
        pc.color = Color::hex("#ffffff");
        particles->restart();

        label = root()->make_child<Label3D>();
        label->set_text("HELLO");
        label->set_font_size(64);
        label->set_pixel_size(0.01f);
        label->set_outline_size(8);
        label->set_modulate(Color::hex("#ffe14d"));
        label->set_billboard(true);
        label->set_position({0.0f, 4.0f, 0.0f});

        auto grid_mat = std::make_shared<ShaderMaterial>(BUILD_GRID_SHADER);
        grid_mat->set_shader_parameter("tint", Color(0.3f, 1.0f, 0.4f, 0.9f));
        grid_mat->set_shader_parameter("cell", 0.5f);
        grid = add_mesh(root(), std::make_shared<PlaneMesh>(glm::vec2(4.0f)), grid_mat,
                        {4.0f, 0.03f, 4.0f}, "Grid");
        grid->set_cast_shadow(false);

        camera = root()->make_child<Camera3D>();
        camera->set_position({0.0f, 5.0f, 11.0f});
        camera->look_at({0.0f, 1.0f, 0.0f});

        if (!with_views) return;
        // Split views: one looks down on the ground, the other up at the sky.
        for (int i = 0; i < 2; ++i) {
            views[i] = root()->make_child<SubViewport>();
            views[i]->set_size({SCREEN.x / 2 - 2, SCREEN.y / 3});
            view_cameras[i] = views[i]->make_child<Camera3D>();
        }
        view_cameras[0]->set_position({0.0f, 25.0f, 0.1f});
        view_cameras[0]->look_at({0.0f, 0.0f, 0.0f});
        view_cameras[1]->set_position({0.0f, 1.0f, 8.0f});
        view_cameras[1]->look_at({0.0f, 30.0f, -10.0f});
        views[1]->set_render_scale(0.5f);
        server().set_screen_rect(views[0], {{0, 0}, views[0]->size()});
        server().set_screen_rect(views[1], {{SCREEN.x / 2 + 2, 0}, views[1]->size()});
    }

    // A black background without ambient light, seen from 5 m in front: colours show as drawn.
    void black_stage() {
        auto* we = root()->make_child<WorldEnvironment>();
        auto e = std::make_shared<Environment>();
        e->background = Environment::Background::Color;
        e->background_color = colors::BLACK;
        e->ambient_source = Environment::AmbientSource::Disabled;
        we->set_environment(e);
        camera = root()->make_child<Camera3D>();
        camera->set_position({0, 0, 5});
    }

    Image frame() {
        app->run_frame(1.0 / 60.0);
        return server().capture(tree().server<RenderWorld>().main_viewport());
    }

    glm::vec2 on_screen(glm::vec3 world) { return camera->unproject_position(world, SCREEN); }

    // Saves a picture for a person to look at when GRIVVY_RENDER_SHOTS names a folder.
    static void keep(const Image& img, const char* name) {
        if (const char* dir = std::getenv("GRIVVY_RENDER_SHOTS"))
            io::save_png(std::filesystem::path(dir) / name, img);
    }
};

TEST_F(RendererTest, ReportsTheAdapterAndCountsTheFrame) {
    build_scene();
    frame();
    EXPECT_EQ(server().rendering_method(), "forward_gl33");
    EXPECT_FALSE(server().gpu_name().empty());
    EXPECT_FALSE(server().gpu_vendor().empty());
    EXPECT_GT(server().draw_calls(), 10);
    EXPECT_GT(server().triangles(), 100);
    EXPECT_EQ(tree().server<RenderWorld>().main_viewport().size(), SCREEN);
}

TEST_F(RendererTest, DrawsSkyShadowsAndLitSurfaces) {
    build_scene(false);
    Image img = frame();
    keep(img, "scene.png");
    ASSERT_EQ(img.width(), SCREEN.x);
    ASSERT_EQ(img.height(), SCREEN.y);

    // The top rows show the sky: blue above green and red.
    Rgb sky = mean(img, {SCREEN.x / 2.0f, 4.0f});
    EXPECT_GT(sky.b, sky.r + 0.1f);
    EXPECT_GT(sky.b, sky.g);

    // The tower's shadow on the ground, down the sun's direction from its top edge, against
    // the sunlit ground on its other side.
    glm::vec3 d = sun->direction();
    glm::vec3 top(0.0f, 2.0f, 0.0f);
    glm::vec3 shade = top + d * (-top.y / d.y);
    glm::vec3 lit = -shade;
    lit.y = 0.0f;
    Rgb in_shadow = mean(img, on_screen(shade));
    Rgb in_sun = mean(img, on_screen(lit));
    EXPECT_GT(in_sun.luma(), in_shadow.luma() * 1.3f)
        << "sun " << in_sun.luma() << " shadow " << in_shadow.luma();
    // Both are still the ground's green.
    EXPECT_GT(in_sun.g, in_sun.r);
    EXPECT_GT(in_shadow.g, in_shadow.b);

    // The red tower's sunlit face and its shaded face differ, and both are red.
    Rgb face = mean(img, on_screen({0.0f, 1.5f, 0.5f}));
    EXPECT_GT(face.r, face.g + 0.15f);
}

// Showing and hiding one thing changes the pixels where it appears (and only a little
// elsewhere); each row is a kind of drawing.
TEST_F(RendererTest, EachKindOfDrawingShowsWhereItIs) {
    build_scene(false);
    struct Case {
        const char* name;
        std::function<Node3D*()> node;
        glm::vec3 where;
        int half;
        int at_least;
    };
    Case cases[] = {
        {"label", [&] { return label; }, {0.0f, 4.0f, 0.0f}, 30, 150},
        {"particles", [&] { return particles; }, {-3.0f, 1.5f, -3.0f}, 30, 20},
        {"build grid", [&] { return grid; }, {4.0f, 0.0f, 4.0f}, 30, 100},
        {"tower", [&] { return tower; }, {0.0f, 1.5f, 0.0f}, 10, 200},
    };
    frame();  // the first frame emits the particles
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node3D* n = c.node();
        n->set_visible(true);
        Image shown = frame();
        n->set_visible(false);
        Image hidden = frame();
        n->set_visible(true);
        glm::vec2 at = on_screen(c.where);
        EXPECT_GE(changed_pixels(shown, hidden, at, c.half), c.at_least);
        // Far from it in the sky nothing moves.
        EXPECT_EQ(changed_pixels(shown, hidden, {20.0f, 20.0f}, 8), 0);
        if (std::string(c.name) == "label") {
            keep(shown, "label_shown.png");
            // The label's fill is yellow.
            int yellow = 0;
            for (int y = int(at.y) - 30; y <= int(at.y) + 30; ++y)
                for (int x = int(at.x) - 60; x <= int(at.x) + 60; ++x) {
                    Rgb p = pixel(shown, x, y);
                    if (p.r > 0.7f && p.g > 0.6f && p.b < 0.45f) ++yellow;
                }
            EXPECT_GT(yellow, 50);
        }
    }
}

TEST_F(RendererTest, LabelWithoutDepthTestShowsThroughWalls) {
    build_scene(false);
    // A wall between the camera and the label.
    add_mesh(root(), std::make_shared<BoxMesh>(glm::vec3(6, 4, 0.2f)), plain(colors::BLACK),
             {0.0f, 4.0f, 5.0f}, "Wall");
    glm::vec2 at = on_screen({0.0f, 4.0f, 0.0f});
    label->set_visible(false);
    Image without = frame();
    label->set_visible(true);
    Image hidden_behind = frame();
    EXPECT_LT(changed_pixels(without, hidden_behind, at, 30), 5);
    label->set_no_depth_test(true);
    Image on_top = frame();
    EXPECT_GT(changed_pixels(without, on_top, at, 30), 150);
}

TEST_F(RendererTest, ChangedMeshAndMaterialShowAtOnce) {
    build_scene(false);
    Image before = frame();
    auto box = std::static_pointer_cast<BoxMesh>(tower->mesh());
    box->set_size({2.5f, 3.0f, 2.5f});  // a new version: uploaded again
    Image wider = frame();
    glm::vec2 side = on_screen({1.0f, 1.5f, 1.0f});
    EXPECT_GT(changed_pixels(before, wider, side, 4), 20);

    auto mat = std::static_pointer_cast<StandardMaterial3D>(box->material());
    mat->albedo_color = Color::hex("#3050ff");
    Image blue = frame();
    Rgb face = mean(blue, on_screen({0.0f, 1.5f, 1.25f}));
    EXPECT_GT(face.b, face.r);
}

// A quad on two bones: the lower edge on "A", the upper edge on "B" (bound at y = 2). Moving
// a bone moves its vertices on the screen, in the view and in the sun's shadow.
TEST_F(RendererTest, SkinnedMeshesFollowTheirBones) {
    build_scene(false);
    auto* skeleton = root()->make_child<Skeleton3D>();
    skeleton->set_position({-3.0f, 0.0f, 2.0f});
    skeleton->add_bone("A", -1);
    skeleton->add_bone("B", 0, {0, 2, 0});
    MeshArrays a;
    for (glm::vec2 p : {glm::vec2(-0.5f, 0), {0.5f, 0}, {-0.5f, 2}, {0.5f, 2}}) {
        a.add_vertex({p.x, p.y, 0.0f}, {0, 0, 1}, p);
        a.joints.emplace_back(p.y > 0 ? 1 : 0, 0, 0, 0);
        a.weights.emplace_back(1, 0, 0, 0);
    }
    a.indices = {0, 2, 1, 2, 3, 1};
    auto mesh = std::make_shared<ArrayMesh>();
    mesh->add_surface(a, plain(Color::hex("#e040e0")));
    auto skin = std::make_shared<Skin>();
    skin->binds = {{0, Transform3D(), 2.3f}, {1, Transform3D(glm::vec3(0, -2, 0)), 0.6f}};
    auto* banner = skeleton->make_child<MeshInstance3D>("Banner");
    banner->set_mesh(mesh);
    banner->set_skin(skin);
    banner->set_skeleton(skeleton);

    auto magenta = [](Rgb c) { return c.r > c.g + 0.2f && c.b > c.g + 0.2f; };
    const glm::vec2 above = on_screen({-3.0f, 3.0f, 2.0f}), middle = on_screen({-3.0f, 1.0f, 2.0f});
    Image rest = frame();
    EXPECT_TRUE(magenta(mean(rest, middle)));
    EXPECT_FALSE(magenta(mean(rest, above)));
    // The top edge goes up a metre and a half: the banner now reaches above its old top.
    skeleton->set_bone_pose_position(1, {0, 3.5f, 0});
    Image lifted = frame();
    keep(lifted, "skinned.png");
    EXPECT_TRUE(magenta(mean(lifted, above)));
    EXPECT_TRUE(magenta(mean(lifted, middle)));
    // A skin past what the shader holds is drawn rigid, at its rest shape.
    auto big = std::make_shared<Skin>(*skin);
    big->binds.resize(Skin::MAX_JOINTS + 1, skin->binds[0]);
    banner->set_skin(big);
    EXPECT_FALSE(magenta(mean(frame(), above)));
}

TEST_F(RendererTest, CullsOutsideTheViewAndTheVisibilityRange) {
    build_scene(false);
    frame();
    int base = server().objects();
    // Behind the camera, and far beyond a short visibility range.
    add_mesh(root(), std::make_shared<BoxMesh>(), plain(colors::WHITE), {0.0f, 5.0f, 30.0f});
    MeshInstance3D* far =
        add_mesh(root(), std::make_shared<BoxMesh>(), plain(colors::WHITE), {0.0f, 1.0f, -30.0f});
    far->set_visibility_range_end(20.0f);
    frame();
    EXPECT_EQ(server().objects(), base);
    far->set_visibility_range_end(0.0f);
    frame();
    EXPECT_EQ(server().objects(), base + 1);
}

// A round shape far off or small on screen is drawn from a coarser copy, still where it was;
// near, or made big by its node's scale, it keeps every triangle.
TEST_F(RendererTest, RoundShapesSmallOnScreenDrawFewerTriangles) {
    auto* cam = root()->make_child<Camera3D>();
    cam->look_at({0.0f, 0.0f, -1.0f});
    auto* light = root()->make_child<DirectionalLight3D>();
    light->set_rotation(SUN_ROTATION);
    auto magenta = [](Rgb c) { return c.r > c.g + 0.2f && c.b > c.g + 0.2f; };
    frame();
    const int64_t empty = server().triangles();
    auto ball = std::make_shared<SphereMesh>(0.5f, 1.0f, 32, 16);
    const int64_t full = ball->triangle_count();
    MeshInstance3D* mi = add_mesh(root(), ball, plain(Color::hex("#ff00ff")), {0, 0, -3});
    struct Case {
        float distance, scale;
        bool full;
    };
    for (const Case c : {Case{3.0f, 1.0f, true}, Case{60.0f, 1.0f, false}, Case{60.0f, 20.0f, true},
                         Case{3.0f, 1.0f, true}}) {
        SCOPED_TRACE(testing::Message() << c.distance << " m, scale " << c.scale);
        mi->set_position({0.0f, 0.0f, -c.distance});
        mi->set_scale(glm::vec3(c.scale));
        Image img = frame();
        const int64_t drawn = server().triangles() - empty;
        if (c.full)
            EXPECT_EQ(drawn, full);
        else
            EXPECT_LE(drawn, full / 4);
        EXPECT_TRUE(magenta(pixel(img, SCREEN.x / 2, SCREEN.y / 2)));  // drawn where it stands
    }
}

TEST_F(RendererTest, SplitViewsShowTheirOwnCamerasOnScreen) {
    build_scene();
    Image screen = frame();
    keep(screen, "split_screen.png");
    Image down = server().capture(*views[0]);
    Image up = server().capture(*views[1]);
    keep(down, "split_down.png");
    keep(up, "split_up.png");
    ASSERT_EQ(down.width(), views[0]->size().x);
    ASSERT_EQ(down.height(), views[0]->size().y);
    ASSERT_EQ(up.width(), views[1]->size().x);

    // Looking down: the green ground fills the view; looking up: the blue sky does.
    Rgb ground = mean(down, {down.width() * 0.5f, down.height() * 0.2f});
    Rgb sky = mean(up, {up.width() * 0.5f, up.height() * 0.5f});
    EXPECT_GT(ground.g, ground.b);
    EXPECT_GT(sky.b, sky.g);
    EXPECT_GT(sky.b, sky.r + 0.1f);

    // On the screen each rect shows its own view, the main view below them.
    glm::vec2 in_left(down.width() * 0.5f, down.height() * 0.2f);
    glm::vec2 in_right(SCREEN.x / 2 + 2 + up.width() * 0.5f, up.height() * 0.5f);
    Rgb left = mean(screen, in_left), right = mean(screen, in_right);
    EXPECT_NEAR(left.g, ground.g, 0.03f);
    EXPECT_NEAR(right.b, sky.b, 0.03f);
    // The main camera's tower is in the lower part of the screen, outside both rects.
    Rgb tower_px = mean(screen, on_screen({0.0f, 1.5f, 0.5f}));
    EXPECT_GT(tower_px.r, tower_px.g + 0.15f);

    // A view that nothing shows is not drawn while it updates only when visible.
    auto* hidden = root()->make_child<SubViewport>();
    hidden->make_child<Camera3D>();
    frame();
    EXPECT_TRUE(server().capture(*hidden).empty());
    hidden->set_update_mode(Viewport::UpdateMode::Always);
    frame();
    EXPECT_EQ(server().capture(*hidden).width(), hidden->size().x);

    // Each capture encodes as PNG and JPEG.
    auto png = io::encode_png(down);
    auto back = io::decode_png(png);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == down);
    EXPECT_FALSE(io::encode_jpeg(screen, 60).empty());

    // A view drawn once keeps its picture and is not drawn again.
    views[0]->set_update_mode(Viewport::UpdateMode::Once);
    frame();
    EXPECT_EQ(views[0]->update_mode(), Viewport::UpdateMode::Disabled);
    view_cameras[0]->set_position({0.0f, 2.0f, 10.0f});
    view_cameras[0]->look_at({0.0f, 40.0f, 0.0f});
    frame();
    EXPECT_TRUE(server().capture(*views[0]) == server().capture(*views[0]));
    Rgb still = mean(server().capture(*views[0]), {down.width() * 0.5f, down.height() * 0.2f});
    EXPECT_NEAR(still.g, ground.g, 0.02f);
}

// Split views near each other draw the sun's shadow map once between them, fitted around all
// their eyes: each of them still shows the tower's shadow as a view drawn alone does, and so
// do views too far apart to share.
TEST_F(RendererTest, SplitViewsNearEachOtherShareTheSunsShadowMap) {
    build_scene(false);
    const glm::vec3 d = sun->direction();
    const glm::vec3 top(0.0f, 2.0f, 0.0f);
    const glm::vec3 shade = top + d * (-top.y / d.y);
    const glm::vec3 lit(-shade.x, 0.0f, -shade.z);
    const glm::ivec2 size(320, 240);
    SubViewport* v[2]{};
    Camera3D* c[2]{};
    for (int i = 0; i < 2; ++i) {
        v[i] = root()->make_child<SubViewport>();
        v[i]->set_size(size);
        v[i]->set_update_mode(Viewport::UpdateMode::Always);
        c[i] = v[i]->make_child<Camera3D>();
    }
    auto place = [&](float apart) {
        for (int i = 0; i < 2; ++i) {
            const glm::vec3 dir = glm::normalize(glm::vec3(-0.3f + 0.6f * float(i), 0.45f, 1.0f));
            c[i]->set_position(glm::vec3(0.0f, 1.0f, 0.0f) + dir * (12.0f + apart * float(i)));
            c[i]->look_at({0.0f, 1.0f, 0.0f});
        }
    };
    // Sunlit ground against the shadow, in view i.
    auto contrast = [&](int i) {
        const Image img = server().capture(*v[i]);
        auto at = [&](glm::vec3 p) { return c[i]->unproject_position(p, glm::vec2(size)); };
        return mean(img, at(lit)).luma() / std::max(mean(img, at(shade)).luma(), 1e-3f);
    };

    auto only = [&](int shown) {
        for (int i = 0; i < 2; ++i)
            v[i]->set_update_mode(shown < 0 || shown == i ? Viewport::UpdateMode::Always
                                                          : Viewport::UpdateMode::Disabled);
        frame();
        frame();
    };
    for (float apart : {0.0f, 40.0f}) {
        SCOPED_TRACE(apart);
        place(apart);
        float alone[2];
        for (int i = 0; i < 2; ++i) {
            only(i);
            alone[i] = contrast(i);
        }
        EXPECT_GT(alone[0], 1.3f);
        EXPECT_GT(alone[1], 1.1f);
        only(-1);
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(contrast(i), alone[i], 0.1f * alone[i]) << i;
    }
}

// Eyes that drift a little keep the shared map where it is: its cached layer of casters that
// keep still is not drawn again each frame (the frame's draw count stays that of a still one).
TEST_F(RendererTest, SharedShadowMapStaysPutWhileTheEyesDrift) {
    build_scene(false);
    SubViewport* v[2]{};
    Camera3D* c[2]{};
    for (int i = 0; i < 2; ++i) {
        v[i] = root()->make_child<SubViewport>();
        v[i]->set_size({320, 240});
        v[i]->set_update_mode(Viewport::UpdateMode::Always);
        c[i] = v[i]->make_child<Camera3D>();
        c[i]->set_position({-3.0f + 6.0f * float(i), 6.0f, 12.0f});
        c[i]->look_at({0.0f, 1.0f, 0.0f});
    }
    for (int i = 0; i < 30; ++i) frame();  // every caster joins the cached layer
    const int still = server().draw_calls();
    for (int i = 1; i <= 5; ++i) {
        c[1]->set_position({3.0f + 0.02f * float(i), 6.0f, 12.0f});
        c[1]->look_at({0.0f, 1.0f, 0.0f});
        frame();
        EXPECT_EQ(server().draw_calls(), still) << i;
    }
}

// The interface goes over the 3D view and the split views: a flat rect, a picture from CPU
// pixels and a split view's picture shown as a texture, each the right way up.
TEST_F(RendererTest, InterfaceDrawsOverTheViewsWithItsTextures) {
    build_scene();
    UiServer::of(tree()).set_content_scale_size({0, 0});  // one unit, one pixel
    auto* flat = root()->make_child<ColorRect>(Color::hex("#ff00ff"));
    flat->set_position({20, 280});
    flat->set_size({60, 40});

    // Top row red and green, bottom row blue and white.
    Image two(2, 2);
    two.set_pixel(0, 0, Color(1, 0, 0));
    two.set_pixel(1, 0, Color(0, 1, 0));
    two.set_pixel(0, 1, Color(0, 0, 1));
    two.set_pixel(1, 1, Color(1, 1, 1));
    auto* pixels = root()->make_child<TextureRect>();
    pixels->set_texture(std::make_shared<PixelTexture>(two));
    pixels->set_position({100, 260});
    pixels->set_size({80, 80});

    auto* view = root()->make_child<TextureRect>();
    view->set_texture(std::make_shared<ViewportTexture>(views[1]));
    view->set_position({400, 200});
    view->set_size(glm::vec2(views[1]->size()) * 0.5f);

    frame();  // the view's picture exists from the first frame on
    Image screen = frame();
    keep(screen, "interface.png");
    auto near = [](Rgb a, Rgb b) {
        return std::abs(a.r - b.r) < 0.04f && std::abs(a.g - b.g) < 0.04f &&
               std::abs(a.b - b.b) < 0.04f;
    };
    EXPECT_TRUE(near(mean(screen, {50, 300}), {1, 0, 1}));
    EXPECT_TRUE(near(mean(screen, {110, 270}, 2), {1, 0, 0}));
    EXPECT_TRUE(near(mean(screen, {170, 270}, 2), {0, 1, 0}));
    EXPECT_TRUE(near(mean(screen, {110, 330}, 2), {0, 0, 1}));

    // The split view's picture, halved: its top and bottom rows match the view's own.
    Image up = server().capture(*views[1]);
    glm::vec2 half = glm::vec2(views[1]->size()) * 0.5f;
    for (float fy : {0.1f, 0.9f}) {
        Rgb own = mean(up, {up.width() * 0.5f, up.height() * fy}, 2);
        Rgb shown = mean(screen, {400 + half.x * 0.5f, 200 + half.y * fy}, 1);
        EXPECT_TRUE(near(own, shown)) << "row at " << fy;
    }
    // Once its viewport is gone the texture draws nothing and nothing breaks.
    views[1]->queue_free();
    frame();
    EXPECT_EQ(std::static_pointer_cast<const ViewportTexture>(view->texture())->size(),
              glm::ivec2(0));
}

// With linear tone mapping and nothing else on, flat colours come out as written: material
// colours and sRGB vertex colours are sRGB, plain vertex and instance colours linear, blending
// happens in the picture's colours. Each case is a quad facing the camera.
TEST_F(RendererTest, ColoursComeOutAsTheMaterialsSay) {
    black_stage();

    auto quad = std::make_shared<QuadMesh>();
    auto unshaded = [](Color c) {
        auto m = plain(c);
        m->unshaded = true;
        return m;
    };
    auto vertex_colored = [&](Color c, bool srgb) {
        MeshArrays a = quad->surface_arrays(0);
        a.colors.assign(a.positions.size(), c);
        auto mesh = std::make_shared<ArrayMesh>();
        auto m = unshaded(colors::WHITE);
        m->vertex_color_use_as_albedo = true;
        m->vertex_color_is_srgb = srgb;
        mesh->add_surface(std::move(a), m);
        return mesh;
    };
    struct Case {
        const char* name;
        glm::vec3 at;
        Rgb want;
    };
    std::vector<Case> cases;
    auto place = [&](const char* name, std::shared_ptr<Mesh> mesh, glm::vec3 at, Rgb want) {
        auto* mi = root()->make_child<MeshInstance3D>(name);
        mi->set_mesh(std::move(mesh));
        mi->set_position(at);
        cases.push_back({name, at, want});
        return mi;
    };
    auto with = [&](std::shared_ptr<Material> m) {
        auto q = std::make_shared<QuadMesh>();
        q->set_material(std::move(m));
        return q;
    };
    const float pink_g = 0x8f / 255.0f, pink_b = 0xb8 / 255.0f;
    place("unshaded", with(unshaded(Color::hex("#ff8fb8"))), {-4.2f, 1.2f, 0}, {1, pink_g, pink_b});
    auto glow = plain(colors::BLACK);
    glow->emission_enabled = true;
    glow->emission = Color::hex("#3d8bd6");
    place("emission", with(glow), {-3.0f, 1.2f, 0}, {0x3d / 255.0f, 0x8b / 255.0f, 0xd6 / 255.0f});
    place("linear vertex colour", vertex_colored(Color(0.5f, 0.5f, 0.5f), false), {-1.8f, 1.2f, 0},
          {0.735f, 0.735f, 0.735f});
    place("sRGB vertex colour", vertex_colored(Color(0.5f, 0.5f, 0.5f), true), {-0.6f, 1.2f, 0},
          {0.5f, 0.5f, 0.5f});
    auto half = unshaded(Color(1, 1, 1, 0.5f));
    half->transparency = StandardMaterial3D::Transparency::Alpha;
    place("half transparent", with(half), {0.6f, 1.2f, 0}, {0.5f, 0.5f, 0.5f});
    // Additive red over a blue quad behind it.
    place("under additive", with(unshaded(Color::hex("#0000ff"))), {1.8f, 1.2f, -0.5f}, {1, 0, 1});
    auto add = unshaded(Color::hex("#ff0000"));
    add->blend_mode = StandardMaterial3D::BlendMode::Add;
    auto* over = root()->make_child<MeshInstance3D>("additive");
    over->set_mesh(with(add));
    over->set_position({1.8f, 1.2f, 0});
    // An additive overlay over an opaque quad.
    MeshInstance3D* base =
        place("overlay", with(unshaded(Color::hex("#0000ff"))), {3.0f, 1.2f, 0}, {1, 0, 1});
    base->set_material_overlay(add);
    // Instance colours count as vertex colours.
    auto copies = std::make_shared<MultiMesh>(vertex_colored(colors::WHITE, false), 2, true);
    copies->set_instance_transform(0, Transform3D(glm::vec3(-4.2f, -0.6f, 0)));
    copies->set_instance_transform(1, Transform3D(glm::vec3(-3.0f, -0.6f, 0)));
    copies->set_instance_color(0, Color(0, 1, 0));
    copies->set_instance_color(1, Color(0, 0, 1));
    root()->make_child<MultiMeshInstance3D>()->set_multimesh(copies);
    cases.push_back({"first copy", {-4.2f, -0.6f, 0}, {0, 1, 0}});
    cases.push_back({"second copy", {-3.0f, -0.6f, 0}, {0, 0, 1}});

    Image img = frame();
    keep(img, "colours.png");
    for (const Case& c : cases) {
        expect_colour(mean(img, on_screen(c.at), 2), c.want, c.name);
    }
}

// The same part of every pet under each pet's own colour: one draw, each copy in its colour;
// a material that differs in more than colour keeps a draw of its own.
TEST_F(RendererTest, PlainMaterialsAlikeButForColourDrawOnceEachInItsColour) {
    black_stage();
    auto quad = std::make_shared<QuadMesh>();
    struct Case {
        glm::vec3 at;
        Rgb want;
        std::shared_ptr<StandardMaterial3D> material;
    };
    std::vector<Case> cases = {{{-1.5f, 0, 0}, {1, 0, 0}, plain(Color(1, 0, 0))},
                               {{0.0f, 0, 0}, {0, 1, 0}, plain(Color(0, 1, 0))},
                               {{1.5f, 0, 0}, {0, 0, 1}, plain(Color(0, 0, 1))}};
    for (Case& c : cases) {
        c.material->unshaded = true;
        auto* mi = root()->make_child<MeshInstance3D>();
        mi->set_mesh(quad);
        mi->set_material_override(c.material);
        mi->set_position(c.at);
    }
    auto draws_and_colours = [&](const char* name) {
        Image img = frame();
        keep(img, name);
        for (const Case& c : cases) {
            expect_colour(mean(img, on_screen(c.at), 2), c.want, name);
        }
        return server().draw_calls();
    };
    const int joined = draws_and_colours("alike.png");
    cases[2].material->roughness = 0.3f;
    EXPECT_EQ(draws_and_colours("one_apart.png"), joined + 1);
    cases[1].material->double_sided = true;
    EXPECT_EQ(draws_and_colours("all_apart.png"), joined + 2);
}

// A frame is shown when the next one starts drawing, or earlier on demand. A capture before it
// is shown, or after it was shown early (the back buffer is then gone), gets the frame drawn
// last, and so does one after the next frame has drawn over a frame shown late.
TEST_F(RendererTest, CaptureGetsTheLastFrameShownOrNot) {
    black_stage();
    auto m = plain(Color(1, 0, 0));
    m->unshaded = true;
    auto* mi = root()->make_child<MeshInstance3D>();
    mi->set_mesh(std::make_shared<QuadMesh>());
    mi->set_material_override(m);
    RenderWorld& world = tree().server<RenderWorld>();
    auto expect_centre = [&](Color c, const char* when) {
        Image img = server().capture(world.main_viewport());
        expect_colour(mean(img, on_screen({0, 0, 0}), 2), {c.r, c.g, c.b}, when);
    };
    struct Case {
        Color color;
        bool look_before, show_early;
    };
    const Case cases[] = {{Color(1, 0, 0), true, true},
                          {Color(0, 1, 0), false, true},
                          {Color(0, 0, 1), true, false},
                          {Color(1, 1, 0), false, false},
                          {Color(0, 1, 1), false, true}};
    for (const Case& c : cases) {
        m->albedo_color = c.color;
        app->run_frame(1.0 / 60.0);
        if (c.look_before) expect_centre(c.color, "before it is shown");
        if (!c.show_early) continue;
        app->show_frame();
        app->show_frame();  // shown once: a second call has nothing to do
        // A window's back buffer holds anything once shown: white here.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        expect_centre(c.color, "once shown");
    }
    expect_centre(cases[4].color, "the last frame");
}

TEST_F(RendererTest, ToneMappingFogAndAdjustmentsChangeThePicture) {
    build_scene(false);
    Image base = frame();
    glm::vec2 ground = on_screen({-5.0f, 0.0f, 4.0f});
    float luma = mean(base, ground).luma();

    env->tonemap_exposure = 2.0f;
    EXPECT_GT(mean(frame(), ground).luma(), luma + 0.05f);
    env->tonemap_exposure = 1.0f;

    env->adjustment_saturation = 0.0f;
    Rgb grey = mean(frame(), ground);
    EXPECT_NEAR(grey.r, grey.g, 0.02f);
    EXPECT_NEAR(grey.g, grey.b, 0.02f);
    env->adjustment_saturation = 1.0f;

    // Thick fog turns the far ground to the fog's colour.
    env->fog_density = 0.5f;
    env->fog_light_color = Color::hex("#ff0000");
    Rgb fogged = mean(frame(), on_screen({0.0f, 0.0f, -15.0f}));
    EXPECT_GT(fogged.r, fogged.g + 0.3f);
}

TEST(RendererHeadless, ServerReportsNothingDrawn) {
    ScopedEnv no_x11{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv driver{"SDL_VIDEODRIVER", std::nullopt};
    App app;
    ASSERT_TRUE(app.headless());
    RenderServer& server = app.tree().server<RenderServer>();
    app.run_frame(1.0 / 60.0);
    EXPECT_FALSE(server.is_drawing());
    EXPECT_EQ(server.rendering_method(), "headless");
    EXPECT_EQ(server.draw_calls(), 0);
    EXPECT_TRUE(server.capture(app.tree().server<RenderWorld>().main_viewport()).empty());
}

}  // namespace

// A flat layer a centimetre over the ground, 110 to 340 m off and seen from above, by a camera
// with a near plane of 5 cm (a pet's camera in town): the layer stays on top all over, with
// no ground showing through it.
TEST_F(RendererTest, FlatLayersFarOffStayOverTheGround) {
    auto* we = root()->make_child<WorldEnvironment>();
    auto e = std::make_shared<Environment>();
    e->ambient_source = Environment::AmbientSource::Color;
    e->ambient_light_color = colors::WHITE;
    we->set_environment(e);
    auto* ground = add_mesh(root(), std::make_shared<PlaneMesh>(glm::vec2(800.0f)),
                            plain(Color(0.1f, 0.8f, 0.1f)), {0.0f, 0.0f, 0.0f});
    ground->set_cast_shadow(false);
    auto* road = add_mesh(root(), std::make_shared<PlaneMesh>(glm::vec2(40.0f, 300.0f)),
                          plain(Color(0.8f, 0.1f, 0.1f)), {0.0f, 0.01f, -190.0f});
    road->set_cast_shadow(false);
    camera = root()->make_child<Camera3D>();
    camera->set_near(0.05f);
    camera->set_far(500.0f);
    camera->set_position({0.0f, 100.0f, 0.0f});
    camera->look_at({0.0f, 0.0f, -110.0f});
    Image img = frame();
    keep(img, "far_layer.png");
    // Metre by metre along the road, the middle half of its width.
    int ground_showing = 0;
    for (float z = -45.0f; z > -330.0f; z -= 1.0f) {
        const glm::vec2 at = on_screen({0.0f, 0.01f, z});
        const int half = int(on_screen({10.0f, 0.01f, z}).x - at.x);
        for (int dx = -half; dx <= half; ++dx) {
            const Rgb p = pixel(img, int(at.x) + dx, int(at.y));
            if (p.g > p.r) ++ground_showing;
        }
    }
    EXPECT_EQ(ground_showing, 0);
}

// The hidden warm-up scene must leave no trace: not in the picture, not in the frame's figures,
// and it ends by itself.
TEST_F(RendererTest, ShaderWarmUpLeavesThePictureAsItWas) {
    build_scene();
    particles->set_visible(false);  // the only thing that moves on its own
    frame();
    const Image before = frame();
    const int calls = server().draw_calls();
    const glm::vec2 middle = glm::vec2(SCREEN) * 0.5f;
    server().set_warm_up(true);
    for (int i = 0; i < 30 && server().warm_up(); ++i) {
        Image during = frame();
        EXPECT_EQ(changed_pixels(before, during, middle, SCREEN.x / 2), 0) << "frame " << i;
        EXPECT_EQ(server().draw_calls(), calls) << "frame " << i;
    }
    EXPECT_FALSE(server().warm_up()) << "the warm-up never ended";
    EXPECT_EQ(changed_pixels(before, frame(), middle, SCREEN.x / 2), 0);
}

// A box along the axes takes one projection a face; a box turned a hair takes all three
// blended. Both must show the same stripes on every face.
TEST_F(RendererTest, WorldTriplanarBoxesShowTheSameFacesAlongTheAxesOrNot) {
    auto* we = root()->make_child<WorldEnvironment>();
    auto e = std::make_shared<Environment>();
    e->background = Environment::Background::Color;
    e->background_color = colors::BLACK;
    we->set_environment(e);
    camera = root()->make_child<Camera3D>();
    camera->set_position({2.2f, 2.0f, 2.6f});
    camera->look_at({0.0f, 0.0f, 0.0f});
    // Stripes of different widths along u and v, so a face in the wrong projection shows.
    Image stripes(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            stripes.set_pixel(x, y,
                              Color((x / 4) % 2 ? 1.0f : 0.1f, (y / 8) % 2 ? 1.0f : 0.2f, 0.5f));
    auto m = plain(colors::WHITE);
    m->unshaded = true;
    m->albedo_texture = ImageTexture::create_from_image(std::move(stripes));
    m->triplanar = true;
    m->world_triplanar = true;
    m->uv_scale = glm::vec3(1.5f);
    MeshInstance3D* box =
        add_mesh(root(), std::make_shared<BoxMesh>(glm::vec3(1.6f)), m, {0, 0, 0}, "Box");
    const Image along = frame();
    box->set_rotation({0.0f, 1e-3f, 0.0f});
    const Image turned = frame();
    keep(along, "triplanar_along.png");
    keep(turned, "triplanar_turned.png");
    ASSERT_EQ(along.width(), turned.width());
    int box_pixels = 0, differing = 0;
    for (int y = 0; y < along.height(); ++y)
        for (int x = 0; x < along.width(); ++x) {
            const Color a = along.get_pixel(x, y), b = turned.get_pixel(x, y);
            if (a.r + a.g + a.b > 0.05f) ++box_pixels;
            if (std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 0.15f)
                ++differing;
        }
    EXPECT_GT(box_pixels, 10000);
    // Only the outline moves by the turn.
    EXPECT_LT(differing, box_pixels / 100);
}
