// A yard full of props: 1000 rigid bodies of mixed shapes dropped over a 30 m yard settle while
// a capsule character runs laps among them, shoving what it bumps. Prints the mean and worst
// physics frame (the character's callback plus the world step).
//
//   bench_physics_props [props=1000] [seconds=10]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics.h"

using namespace engine;

namespace {

// Builds a scene tree of a walled ground, props and a Runner, steps it at a fixed rate and keeps
// the milliseconds of each step in one vector. Runner's callback runs inside the timed physics
// frame, so its moves and pushes count in the figures. Shapes are shared by kind, and a fixed seed
// places the props. The closing means and worst step come from that vector, split at the
// three-second mark.
constexpr float YARD_HALF = 15.0f;

/// Runs laps round the yard's middle, like a pet on bot input, and pushes what it slid into.
class Runner : public CharacterBody3D {
  public:
    Runner() : CharacterBody3D("Runner") {}

  protected:
    // The velocity is the unit vector `wish` turned a quarter round and scaled to 5 m/s. As the
    // angle grows by 0.5 rad/s, the unobstructed path is a circle of radius 5 / 0.5 = 10 m; from
    // the start at x = 6 its centre is x = -4, and a lap takes about 12.6 s.
    void physics_process(double dt) override {
        t_ += float(dt);
        glm::vec3 wish(std::cos(t_ * 0.5f), 0, std::sin(t_ * 0.5f));
        velocity.x = -wish.z * 5.0f;
        velocity.z = wish.x * 5.0f;
        if (!is_on_floor()) velocity.y -= PhysicsWorld::DEFAULT_GRAVITY * 1.5f * float(dt);
        // Kept from before the move, because the slide may change `velocity` and the push needs
        // the speed of approach.
        glm::vec3 before = velocity;
        move_and_slide();
        for (const SlideCollision& c : slide_collisions()) {
            auto* body = dynamic_cast<RigidBody3D*>(c.collider.get());
            if (!body || body->frozen()) continue;
            glm::vec3 dir = -c.normal;
            // A body underfoot has an upward normal, so its downward push is cut to zero; the 0.1
            // then adds a slight lift.
            dir.y = std::max(dir.y, 0.0f) + 0.1f;
            float speed = glm::length(glm::vec2(before.x, before.z));
            // The mass factor stops growing at 3 kg. At 5 m/s a 0.5 kg box gets about 0.375 N s,
            // or 0.75 m/s, while the 6 kg crate gets 2.25 N s, or 0.375 m/s.
            body->apply_impulse(dir * speed * 0.6f * std::min(body->mass(), 3.0f) * 0.25f,
                                c.position - body->global_position());
        }
    }

  private:
    float t_ = 0.0f;
};

struct Kind {
    std::shared_ptr<Shape3D> shape;
    float mass, bounce;
    bool sphere, heavy_box;
};

}  // namespace

int main(int argc, char** argv) {
    int props = argc > 1 ? std::max(0, std::atoi(argv[1])) : 1000;
    // At least one second means at least 60 frames, so `ms` is not empty when its maximum is
    // dereferenced below.
    double seconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 10.0;

    SceneTree tree;
    Node3D* yard = tree.root()->add_child(std::make_unique<Node3D>("Yard"));
    auto solid = [&](glm::vec3 size, glm::vec3 centre) {
        auto body = std::make_unique<StaticBody3D>();
        body->set_position(centre);
        body->make_child<CollisionShape3D>(std::make_shared<BoxShape3D>(size));
        yard->add_child(std::move(body));
    };
    // One metre thick and centred at -0.5, so the top lies at y = 0, where the fence panels start.
    solid({40, 1, 40}, {0, -0.5f, 0});
    for (float s : {-1.0f, 1.0f}) {  // the fence
        solid({0.2f, 1.2f, 2 * YARD_HALF}, {s * YARD_HALF, 0.6f, 0});
        solid({2 * YARD_HALF, 1.2f, 0.2f}, {0, 0.6f, s * YARD_HALF});
    }

    // One shape per item kind, shared by every prop of that kind.
    std::vector<glm::vec3> gnome_points;
    for (int i = 0; i < 8; ++i) {
        float a = float(i) * math::TAU / 8.0f;
        gnome_points.push_back({std::cos(a) * 0.12f, -0.18f, std::sin(a) * 0.12f});
        gnome_points.push_back({std::cos(a) * 0.08f, 0.1f, std::sin(a) * 0.08f});
    }
    gnome_points.push_back({0, 0.25f, 0});
    std::vector<Kind> kinds = {
        {std::make_shared<BoxShape3D>(glm::vec3(0.3f)), 0.5f, 0.1f, false, true},
        {std::make_shared<SphereShape3D>(0.13f), 0.1f, 0.85f, true, false},
        {std::make_shared<CapsuleShape3D>(0.04f, 0.6f), 0.2f, 0.1f, false, false},
        {std::make_shared<BoxShape3D>(glm::vec3(0.6f, 0.5f, 0.6f)), 6.0f, 0.05f, false, true},
        {std::make_shared<ConvexPolygonShape3D>(gnome_points), 1.2f, 0.1f, false, false},
        {std::make_shared<CylinderShape3D>(0.15f, 0.3f), 0.6f, 0.2f, false, false},
    };

    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> across(-YARD_HALF + 1.0f, YARD_HALF - 1.0f);
    std::uniform_real_distribution<float> height(1.5f, 9.0f), yaw(0.0f, math::TAU);
    for (int i = 0; i < props; ++i) {
        const Kind& k = kinds[size_t(i) % kinds.size()];
        auto prop = std::make_unique<RigidBody3D>("Prop");
        prop->set_collision_layer(2);
        prop->set_collision_mask(1 | 2 | 4 | 8);
        prop->set_mass(k.mass);
        // The comparison is strict: the 0.1 kg ball and 0.2 kg stick get it, the 0.5 kg box does
        // not.
        prop->set_continuous_cd(k.mass < 0.5f);
        prop->set_contact_monitor(true);
        prop->set_max_contacts_reported(2);
        prop->set_friction(0.8f);
        prop->set_bounce(k.bounce);
        prop->set_angular_damp(k.sphere ? 1.5f : 0.5f);
        if (k.heavy_box && k.mass > 0.4f) prop->set_linear_damp(0.3f);
        prop->make_child<CollisionShape3D>(k.shape);
        // Braced initialisers run left to right, so each prop draws x, y, z and then its yaw;
        // another draw in between would move the props that follow.
        prop->set_position({across(rng), height(rng), across(rng)});
        prop->set_rotation({0, yaw(rng), 0});
        yard->add_child(std::move(prop));
    }

    auto runner = std::make_unique<Runner>();
    runner->set_collision_layer(4);
    runner->set_collision_mask(1 | 2 | 4 | 8);
    runner->floor_snap_length = 0.3f;
    runner->floor_max_angle = math::deg_to_rad(50.0f);
    runner->make_child<CollisionShape3D>(std::make_shared<CapsuleShape3D>(0.25f, 0.9f));
    runner->set_position({6, 0.5f, 0});
    yard->add_child(std::move(runner));

    PhysicsWorld& world = tree.server<PhysicsWorld>();
    int frames = int(seconds * 60.0);
    std::vector<double> ms(size_t(frames), 0.0);
    using clock = std::chrono::steady_clock;
    for (int f = 0; f < frames; ++f) {
        auto t0 = clock::now();
        // Only this call is timed; the process frame and the progress line fall outside the clock.
        tree.physics_frame(SceneTree::PHYSICS_DT);
        auto t1 = clock::now();
        ms[size_t(f)] = std::chrono::duration<double, std::milli>(t1 - t0).count();
        tree.process_frame(SceneTree::PHYSICS_DT);
        if ((f + 1) % 60 == 0)
            std::printf("  t=%4.1fs  step %6.2f ms  active bodies %4d\n", (f + 1) / 60.0,
                        ms[size_t(f)], world.active_body_count());
    }

    // Averages frames `from` up to but not including `to`. A run of three seconds or less leaves
    // the "afterwards" range empty, which gives 0 instead of a division by zero.
    auto mean_of = [&](int from, int to) {
        double sum = 0.0;
        for (int f = from; f < to; ++f) sum += ms[size_t(f)];
        return to > from ? sum / (to - from) : 0.0;
    };
    int settle = std::min(frames, 180);
    double worst = *std::max_element(ms.begin(), ms.end());
    std::printf("props %d, %d frames of 1/60 s\n", props, frames);
    std::printf("mean step %.2f ms, worst %.2f ms\n", mean_of(0, frames), worst);
    std::printf("first 3 s (falling, settling) mean %.2f ms; afterwards mean %.2f ms\n",
                mean_of(0, settle), mean_of(settle, frames));
    std::printf("active bodies at the end: %d of %d\n", world.active_body_count(), props);
    return 0;
}
