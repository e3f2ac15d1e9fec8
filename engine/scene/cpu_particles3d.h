#pragma once
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/signal.h"
#include "engine/scene/curve.h"
#include "engine/scene/geometry_instance3d.h"
#include "engine/scene/gradient.h"
#include "engine/scene/mesh.h"

namespace engine {

/// How a particle emitter behaves; plain data read at every step (a changed `amount` takes
/// effect at the next step).
struct ParticleConfig {
    enum class Shape { Point, Box };

    /// Particles alive at once in steady emission (1..100000).
    int amount = 8;
    /// Seconds each particle lives; also the length of one emission cycle.
    float lifetime = 1.0f;
    /// Emit one cycle only, then stop.
    bool one_shot = false;
    /// 0 spreads the emissions evenly over the cycle, 1 emits them all at its start.
    float explosiveness = 0.0f;
    /// Particles move with the emitter (else they stay where they were emitted in the world).
    bool local_coords = false;

    Shape emission_shape = Shape::Point;
    /// Half extents of the emission box (metres).
    glm::vec3 emission_box_extents{1.0f};
    /// Direction of the initial velocity in the emitter's space.
    glm::vec3 direction{0, 1, 0};
    /// Largest angle from `direction` (degrees, 0..180; 180 is every way).
    float spread = 45.0f;
    /// Initial speed range (m/s).
    float initial_velocity_min = 0.0f, initial_velocity_max = 0.0f;
    /// Spin range (degrees/s), about a random axis per particle.
    float angular_velocity_min = 0.0f, angular_velocity_max = 0.0f;
    /// Acceleration (m/s^2), in world space or, with `local_coords`, in the emitter's.
    glm::vec3 gravity{0.0f, -9.8f, 0.0f};
    /// Initial size factor range, then multiplied by `scale_curve` over the particle's life.
    float scale_min = 1.0f, scale_max = 1.0f;
    Curve scale_curve;
    /// Colour of every particle, times a colour drawn from `color_initial_ramp` at a random
    /// offset when it is emitted, times `color_ramp` over its life (empty ramps are white).
    Color color = colors::WHITE;
    Gradient color_ramp;
    Gradient color_initial_ramp;
    /// Culling box in the emitter's space; empty: the bounds of the live particles.
    AABB visibility_aabb;
};

/// Particles simulated on the CPU in the frame step and drawn by the renderer as instances of
/// `mesh` (with its surface materials or the material override), each with its own transform
/// and colour (multiplied in like a vertex colour). Particles expire after their lifetime; a
/// one-shot emitter turns `emitting` off and emits `finished` once all of its particles have.
class CpuParticles3D : public GeometryInstance3D {
  public:
    struct Particle {
        glm::vec3 position{0.0f};  ///< world space, or the emitter's with local_coords
        glm::vec3 velocity{0.0f};
        glm::vec3 axis{0, 1, 0};          ///< spin axis
        float angle = 0.0f, spin = 0.0f;  ///< radians, radians/s
        float age = 0.0f, lifetime = 1.0f;
        float scale = 1.0f;
        Color color = colors::WHITE;
        bool alive = false;
    };

    explicit CpuParticles3D(std::string name = "CPUParticles3D");

    ParticleConfig& config() { return config_; }
    const ParticleConfig& config() const { return config_; }
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void set_mesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

    /// On from the start.
    bool emitting() const { return emitting_; }
    /// Turning it on starts a new cycle; off lets the live particles run out.
    void set_emitting(bool on);
    /// Kills every particle and starts a new cycle (emitting).
    void restart();
    /// Simulates `dt` seconds (the frame step calls it).
    void advance(double dt);

    /// One slot per particle of `amount`; only those `alive` are drawn.
    const std::vector<Particle>& particles() const { return particles_; }
    int alive_count() const;
    /// The particle's transform in world space (position, spin and scale).
    Transform3D particle_transform(const Particle& p) const;
    /// The particle's colour now (its own colour times the colour ramp).
    Color particle_color(const Particle& p) const;

    AABB local_aabb() const override;
    AABB global_aabb() const override;

    Signal<> finished;

  protected:
    void process(double dt) override { advance(dt); }

  private:
    void spawn(Particle& p);
    void integrate(Particle& p, float dt) const;
    float randf();
    AABB particle_bounds(bool world) const;

    ParticleConfig config_;
    std::shared_ptr<Mesh> mesh_;
    std::vector<Particle> particles_;
    double time_ = 0.0;  // seconds since the cycle began
    bool emitting_ = true;
    bool cycle_done_ = false;  // a one-shot cycle has emitted everything
    uint64_t rng_;
};

}  // namespace engine
