/*
 * Runs a timed check of one animated model and reports through the console and the process exit
 * code. Entering the tree builds the stage, picks a screenshot folder, loads the model, prints its
 * contents and attaches the blend; after that, one clock advanced each frame drives the blend
 * speed, the ragdoll, the screenshots and the quit. Later steps test the references found while
 * loading, so a model without animations or a skeleton still runs through the timeline.
 * Screenshots are coroutines that finish on later frames, and a pending counter holds the quit
 * back for them.
 */
#include "game/rig_test/rig_test.h"

#include <algorithm>
#include <cctype>

#include "engine/core/console.h"
#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/image_codec.h"
#include "engine/io/paths.h"
#include "engine/model/model.h"
#include "engine/physics/bodies.h"
#include "engine/physics/physical_bone_simulator3d.h"
#include "engine/physics/shape.h"
#include "engine/render/render_server.h"
#include "engine/scene/animation_player.h"
#include "engine/scene/animation_tree.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/plane_mesh.h"
#include "engine/scene/render_world.h"
#include "engine/scene/skeleton3d.h"
#include "engine/scene/standard_material3d.h"
#include "engine/scene/world_environment.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/label.h"
#include "game/core/plugin.h"

namespace grivvy {

using engine::format;
using engine::Node;
using engine::Node3D;
namespace console = engine::console;

namespace {

// Deepest level printed; the root is level 0, so up to five levels appear.
constexpr int TREE_DEPTH = 4;

std::string lower(std::string s) {
    // The cast matters: tolower is undefined for negative values other than EOF, and a plain char
    // holding a non-ASCII byte can be negative.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string vec(glm::vec3 v) { return format("(%.3f, %.3f, %.3f)", {v.x, v.y, v.z}); }

// Walk and Run become "[Walk, Run]"; an empty list gives "[]".
std::string joined(const std::vector<std::string>& names) {
    std::string s = "[";
    for (size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + names[i];
    return s + "]";
}

// The engine kind of a node, as the tree print shows it.
std::string kind_of(const Node* n) {
    // The specific kinds are tested before Node3D, because a dynamic_cast to a base class also
    // succeeds for its subclasses and would hide them.
    if (dynamic_cast<const engine::AnimationTree*>(n)) return "AnimationTree";
    if (dynamic_cast<const engine::AnimationPlayer*>(n)) return "AnimationPlayer";
    if (dynamic_cast<const engine::PhysicalBoneSimulator3D*>(n)) return "PhysicalBoneSimulator3D";
    if (dynamic_cast<const engine::Skeleton3D*>(n)) return "Skeleton3D";
    if (dynamic_cast<const engine::MeshInstance3D*>(n)) return "MeshInstance3D";
    if (dynamic_cast<const Node3D*>(n)) return "Node3D";
    return "Node";
}

// Depth-first search that tests the node itself before its children, so the first match in tree
// order wins; null when the subtree holds no T.
template <class T>
T* first_of(Node* node) {
    if (auto* t = dynamic_cast<T*>(node)) return t;
    for (const auto& child : node->children())
        if (T* found = first_of<T>(child.get())) return found;
    return nullptr;
}

void print_tree(const Node* n, int depth) {
    // Returning here also ends the descent, so nothing below a cut-off node is printed.
    if (depth > TREE_DEPTH) return;
    console::print("RIGTEST: " + std::string(size_t(depth) * 2, ' ') + n->name() + " [" +
                   kind_of(n) + "]");
    for (const auto& child : n->children()) print_tree(child.get(), depth + 1);
}

// Grows `box` over the meshes of the whole subtree. `first` stays true until a mesh is found,
// which lets that mesh replace the box: merging with the initial one would count a region that
// belongs to no mesh. Without any mesh, `box` is left as the caller passed it.
void merge_meshes(const Node* n, engine::AABB& box, bool& first) {
    if (auto* mi = dynamic_cast<const engine::MeshInstance3D*>(n); mi && mi->mesh()) {
        engine::AABB b = mi->global_aabb();
        box = first ? b : box.merged(b);
        first = false;
    }
    for (const auto& child : n->children()) merge_meshes(child.get(), box, first);
}

}  // namespace

RigTest::RigTest() : engine::Node3D("RigTest") {}
RigTest::~RigTest() = default;

float RigTest::ramp_speed(float time) {
    // At 3 s this gives 0.5 x 10.5 = 5.25 m/s, just past the walk point; from 6 s on the clamp
    // holds it at 10.5.
    return engine::math::clamp01(time / RAMP_TIME) * MAX_SPEED;
}

std::array<std::string, 3> RigTest::choose_clips(const std::vector<std::string>& names) {
    // The words form the outer loop, so their order outranks the order of the clips: with clips
    // Idle and Survey, "Survey" is tried on every name first and wins although Idle is listed
    // earlier.
    auto pick = [&](std::initializer_list<const char*> words) -> std::string {
        for (const char* w : words)
            for (const std::string& n : names)
                if (lower(n).find(lower(w)) != std::string::npos) return n;
        // With no match the first clip stands in, so several blend points may share one clip.
        return names.empty() ? std::string() : names.front();
    };
    return {pick({"Survey", "Idle"}), pick({"Walk"}), pick({"Run", "Gallop"})};
}

void RigTest::enter_tree() {
    // Sized before anything can fail, since `process` indexes it by shot number.
    shot_taken_.assign(SHOTS.size(), false);
    // 1. The stage.
    build_stage();
    choose_shot_dir();
    // 2-8. The model, what it holds, its blend.
    if (!load_model()) return;
    // Printed before the blend is built, so the tree listing does not contain the AnimationTree
    // added by the next step.
    print_summary();
    build_blend();
}

void RigTest::build_stage() {
    // A green ground whose top is at height 0.
    auto* ground = make_child<engine::StaticBody3D>("Ground");
    auto* shape = ground->make_child<engine::CollisionShape3D>(
        std::make_shared<engine::BoxShape3D>(glm::vec3(30.0f, 1.0f, 30.0f)));
    // The box is 1 m high and centred on its node, so half a metre down puts its top at 0, level
    // with the visible plane.
    shape->set_position({0.0f, -0.5f, 0.0f});
    auto* plane = ground->make_child<engine::MeshInstance3D>("GroundMesh");
    plane->set_mesh(std::make_shared<engine::PlaneMesh>(glm::vec2(30.0f)));
    plane->set_material_override(
        std::make_shared<engine::StandardMaterial3D>(engine::Color(0.45f, 0.7f, 0.35f)));

    auto* sun = make_child<engine::DirectionalLight3D>("Sun");
    sun->set_rotation({engine::math::deg_to_rad(-50.0f), engine::math::deg_to_rad(30.0f), 0.0f});
    sun->set_shadow_enabled(true);

    auto env = std::make_shared<engine::Environment>();
    env->background = engine::Environment::Background::Color;
    env->background_color = engine::Color(0.6f, 0.8f, 1.0f);
    env->ambient_source = engine::Environment::AmbientSource::Color;
    env->ambient_light_color = engine::Color(0.6f, 0.6f, 0.6f);
    make_child<engine::WorldEnvironment>()->set_environment(env);

    auto* camera = make_child<engine::Camera3D>("Camera");
    camera->set_position({1.7f, 0.7f, -0.3f});
    camera->look_at({0.0f, 0.25f, 0.0f});
    // The screenshots capture the main viewport, so this view is what they show.
    camera->make_current();

    auto* layer = make_child<engine::CanvasLayer>("Overlay");
    auto* l = layer->make_child<engine::Label>("", "Clock");
    l->set_position({12.0f, 12.0f});
    l->set_font_size(28);
    l->set_font_color(engine::colors::BLACK);
    label = l;
}

void RigTest::choose_shot_dir() {
    // The game folder when it can be written, else the per-user folder (said).
    std::filesystem::path dir = std::filesystem::absolute(engine::io::game_path(SHOT_DIR));
    const std::filesystem::path probe = dir / ".write-test";
    // Writing a real file is the test, because a folder that exists may still refuse writes. The
    // probe is removed at once and leaves nothing among the shots.
    if (engine::io::make_dirs(dir) && engine::io::write_file_atomic(probe, "")) {
        engine::io::remove_file(probe);
    } else {
        dir = std::filesystem::absolute(engine::io::user_path(USER_SHOT_DIR));
        engine::io::make_dirs(dir);
        console::print("RIGTEST: the game folder cannot be written; shots go to " + dir.string());
    }
    shot_dir = dir;
}

bool RigTest::load_model() {
    const std::filesystem::path path = engine::io::game_path(MODEL);
    std::string why;
    std::shared_ptr<const engine::Model> m = engine::Model::load_glb(path, &why);
    if (!m) {
        console::print("RIGTEST: failed to load " + path.string() + " (" + why + ")");
        if (engine::SceneTree* t = tree()) t->quit(1);
        // Stops `process` from running the timeline without a model in the frames before the quit
        // takes effect.
        done_ = true;
        return false;
    }
    // Turned half round: glTF models face +z, the camera looks from the other side.
    std::unique_ptr<Node3D> made = m->instantiate("Model");
    made->set_rotation({0.0f, engine::math::PI, 0.0f});
    Node3D* root = add_child(std::move(made));
    model = root;
    // Either search may come back null; the blend and the ragdoll check for that themselves.
    player = first_of<engine::AnimationPlayer>(root);
    skeleton = first_of<engine::Skeleton3D>(root);
    return true;
}

void RigTest::print_summary() {
    Node3D* root = model.get();
    if (!root) return;
    // The model's nodes to depth 4.
    console::print("RIGTEST: model tree:");
    print_tree(root, 0);
    // The skeleton.
    if (engine::Skeleton3D* s = skeleton.get()) {
        console::print(format("RIGTEST: skeleton bones = %d", {s->bone_count()}));
        std::vector<std::string> names;
        for (int i = 0; i < s->bone_count(); ++i) names.push_back(s->bone_name(i));
        console::print("RIGTEST: bone names = " + joined(names));
    }
    // Its size.
    engine::AABB box;
    bool first = true;
    // Uses global boxes, so the printed size includes the scale and the half turn applied to the
    // model.
    merge_meshes(root, box, first);
    console::print("RIGTEST: mesh AABB (import root_scale 0.006) = [P: " + vec(box.position) +
                   ", S: " + vec(box.size) + "]");
    if (engine::Skeleton3D* s = skeleton.get())
        console::print("RIGTEST: skeleton global scale = " +
                       vec(engine::basis::scale_of(s->global_transform().basis)));
}

void RigTest::build_blend() {
    engine::AnimationPlayer* p = player.get();
    Node3D* root = model.get();
    if (!p || !root) {
        console::print("RIGTEST: error: the model has no animation player");
        // Only the blend is given up here: the clock, the ragdoll and the shots carry on.
        return;
    }
    const std::vector<std::string> names = p->animation_names();
    console::print("RIGTEST: animations = " + joined(names));
    for (const std::string& n : names) {
        engine::Animation* a = p->animation(n);
        // Looping keeps a clip moving when it is shorter than the time spent on it, such as the
        // run held from 6 s until the ragdoll at 8 s.
        a->loop = true;
        console::print(
            format("RIGTEST:   %s  length=%.2fs tracks=%d", {n, a->length, int(a->tracks.size())}));
    }
    // Idle at standstill, walk at 5 m/s, run at full speed.
    const std::array<std::string, 3> clips = choose_clips(names);
    auto tree = std::make_unique<engine::AnimationTree>("AnimationTree");
    tree->blend_space.min_space = 0.0f;
    tree->blend_space.max_space = MAX_SPEED;
    // The points lie on the same m/s scale that `process` writes to `blend_position`, so the speed
    // needs no conversion.
    tree->blend_space.add_point(clips[0], 0.0f);
    tree->blend_space.add_point(clips[1], WALK_SPEED);
    tree->blend_space.add_point(clips[2], MAX_SPEED);
    tree->set_player(p);
    engine::AnimationTree* made = root->add_child(std::move(tree));
    made->set_active(true);
    blend = made;
    console::print(format("RIGTEST: blend points idle=%s@0 walk=%s@%.0f run=%s@%.1f",
                          {clips[0], clips[1], WALK_SPEED, clips[2], MAX_SPEED}));
}

void RigTest::process(double dt) {
    // Set after a failed load or once the quit is requested, so neither is repeated on later
    // frames.
    if (done_) return;
    // 1. The clock and the ramp.
    t += float(dt);
    speed = ramp_speed(t);
    if (engine::AnimationTree* b = blend.get()) b->blend_position = speed;
    if (engine::Label* l = label.get()) l->set_text(format("t=%.1fs  speed=%.1f m/s", {t, speed}));
    // 2. The ragdoll.
    if (t > RAGDOLL_TIME && !ragdoll_started) start_ragdoll();
    // 3. The shots, each once.
    for (size_t i = 0; i < SHOTS.size(); ++i)
        if (!shot_taken_[i] && t >= SHOTS[i].time) {
            // Marked before the coroutine starts, because it outlives this frame and the next one
            // would otherwise start the same shot again. A long frame may pass several shot times
            // and start them all.
            shot_taken_[i] = true;
            // Counted before the end check below, so a shot started in the very frame that passes
            // 10 s still delays the quit.
            ++shots_pending_;
            run(take_shot(SHOTS[i].file));
        }
    // 4. The end, once every shot is saved.
    if (t > QUIT_TIME && shots_pending_ == 0) {
        done_ = true;
        console::print("RIGTEST: done");
        if (engine::SceneTree* tr = tree()) tr->quit(shot_failed_ ? 1 : 0);
    }
}

void RigTest::start_ragdoll() {
    // Set before the skeleton check, so a model without one is not retried every frame.
    ragdoll_started = true;
    engine::Skeleton3D* s = skeleton.get();
    if (!s) return;
    // The blend stops first; otherwise it would go on posing the bones that the simulation is
    // about to move.
    if (engine::AnimationTree* b = blend.get()) b->set_active(false);
    auto* sim = s->make_child<engine::PhysicalBoneSimulator3D>("PhysicalBoneSimulator3D");
    simulator = sim;
    // Every bone but the root, each a small sphere jointed to its parent's.
    for (int i = 0; i < s->bone_count(); ++i)
        if (s->bone_parent(i) >= 0)
            sim->add_bone(i, "PB_" + s->bone_name(i), BONE_RADIUS, BONE_MASS);
    console::print(format("RIGTEST: physical bones created = %d", {sim->physical_bone_count()}));
    // Started only after all the bones have been added, so the simulation begins with the complete
    // set.
    sim->start_simulation();
    console::print(std::string("RIGTEST: ragdoll simulation started (is_simulating=") +
                   (sim->is_simulating() ? "true" : "false") + ")");
}

// The name is taken by value because the coroutine suspends: its own copy lives on in the
// coroutine frame, while a reference to the caller's temporary string would dangle.
engine::Task<> RigTest::take_shot(std::string file) {
    engine::SceneTree* tr = tree();
    if (!tr) co_return;
    // The frame of this moment, once drawn.
    co_await tr->frame_drawn();
    engine::Image picture = tr->server<engine::RenderServer>().capture(
        tr->server<engine::RenderWorld>().main_viewport());
    const std::filesystem::path path = shot_dir / file;
    // An empty capture is reported but does not count as a failure, so a run that draws nothing
    // can still exit with 0. Only a failed write turns the exit code into 1.
    if (picture.empty()) {
        console::print("RIGTEST: shot " + file +
                       " skipped: the capture is empty (nothing is drawn)");
    } else if (engine::io::save_png(path, picture)) {
        console::print("RIGTEST: shot " + file + " -> saved " + path.string());
    } else {
        shot_failed_ = true;
        console::print("RIGTEST: shot " + file + " -> could not be written to " + path.string());
    }
    // Comes after the save, so the quit cannot overtake a picture that is still being written.
    --shots_pending_;
}

}  // namespace grivvy

GRIVVY_PLUGIN_AT("scenes/rig_test", grivvy::RigTest);
