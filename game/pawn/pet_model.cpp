#include "game/pawn/pet_model.h"

#include <algorithm>
#include <map>

#include "engine/core/console.h"
#include "engine/core/math.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/model/model.h"
#include "engine/scene/animation_player.h"
#include "engine/scene/animation_tree.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/pawn/pet_pawn.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Node;
using engine::Node3D;

namespace {

// The first node of kind T, depth first, the node itself first.
template <class T>
T* first_of(Node* node) {
    if (auto* t = dynamic_cast<T*>(node)) return t;
    for (const auto& child : node->children())
        if (T* found = first_of<T>(child.get())) return found;
    return nullptr;
}

// A path from data names a file of the game folder, and nothing outside it.
bool plain_relative(const std::string& path) {
    return !path.empty() && path.front() != '/' && path.find('\\') == std::string::npos &&
           path.find("..") == std::string::npos && path.ends_with(".glb");
}

}  // namespace

std::shared_ptr<const engine::Model> PetModel::load(const std::string& path) {
    // Every outcome is kept for the run: a bad file is refused (and said) once.
    static std::map<std::string, std::shared_ptr<const engine::Model>> loaded;
    if (auto it = loaded.find(path); it != loaded.end()) return it->second;
    std::shared_ptr<const engine::Model> model;
    const auto file = engine::io::game_path(path);
    if (plain_relative(path) && engine::io::exists(file)) {
        std::string why;
        model = engine::Model::load_glb(file, &why);
        if (!model)
            engine::console::log(engine::console::Level::Warn, "Model",
                                 "refused " + path + ": " + why + "; the plush look is used");
    }
    loaded[path] = model;
    return model;
}

bool PetModel::build(PetPawn& pawn, const Json& body, float L, float H, float W, float G) {
    (void)W;
    Node3D* visual = pawn.visual.get();
    if (!visual) return false;
    // The model, turned as the species says.
    std::shared_ptr<const engine::Model> model = load(ej::text(body, "model"));
    if (!model) return false;
    std::unique_ptr<Node3D> made = model->instantiate("Model");
    made->set_rotation(
        {0.0f, engine::math::deg_to_rad(float(ej::num(body, "model_yaw_deg", 0.0))), 0.0f});
    Node3D* root = visual->add_child(std::move(made));

    // Markers for the verbs; a model has no ear or leg pivots.
    auto* head = visual->make_child<Node3D>("Head");
    head->set_position({0.0f, G + H * 1.05f, -L * 0.5f - 0.05f});
    auto* tail = visual->make_child<Node3D>("Tail");
    tail->set_position({0.0f, G + H * 0.85f, L * 0.5f});
    auto* mouth = head->make_child<Node3D>("Mouth");
    mouth->set_position({0.0f, -0.12f, -0.2f});
    pawn.head = head;
    pawn.tail = tail;
    pawn.mouth = mouth;
    pawn.ears.clear();
    pawn.legs.clear();
    pawn.body_mesh = first_of<engine::MeshInstance3D>(root);

    // The speed-driven blend: idle, walk and run along the pet's speed.
    engine::AnimationPlayer* player = first_of<engine::AnimationPlayer>(root);
    const Json& anim = ej::object(body, "anim");
    if (!player || anim.empty()) return true;
    const float walk = float(ej::clamped(anim, "walk_speed", WALK_SPEED, 0.0, 100.0));
    const float top = std::max(float(ej::clamped(anim, "run_speed", RUN_SPEED, 0.0, 100.0)), 0.01f);
    auto blend = std::make_unique<engine::AnimationTree>("AnimationTree");
    blend->blend_space.min_space = 0.0f;
    blend->blend_space.max_space = top;
    int points = 0;
    for (auto [key, at] : {std::pair{"idle", 0.0f}, {"walk", walk}, {"run", top}}) {
        const std::string clip = ej::text(anim, key);
        engine::Animation* a = clip.empty() ? nullptr : player->animation(clip);
        if (!a) continue;
        a->loop = true;
        blend->blend_space.add_point(clip, at);
        ++points;
    }
    if (points == 0) return true;
    blend->set_player(player);
    engine::AnimationTree* tree = root->add_child(std::move(blend));
    tree->set_active(true);
    pawn.anim_blend = tree;
    pawn.anim_top_speed = top;
    return true;
}

}  // namespace grivvy
