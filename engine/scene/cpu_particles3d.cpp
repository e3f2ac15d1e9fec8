/*
 * Simulates a fixed set of particle slots on the CPU and reports their transforms, colours and
 * bounds. Each `advance` first ages the living particles, then lets every slot whose turn falls
 * within the step spawn a new one over its old content. Particles are stored in the node's space
 * or in world space depending on `local_coords`, and the transform and bounds methods convert to
 * match. A one-shot run ends, and `finished` fires, once the last slot has had its turn and no
 * particle is left alive.
 */
#include "engine/scene/cpu_particles3d.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/math.h"

namespace engine {

namespace {
constexpr int MAX_AMOUNT = 100000;
uint64_t next_seed = 0x853c49e6748fea9bULL;  // each emitter gets its own stream; main thread only

uint64_t splitmix(uint64_t& s) {
    uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Never 0, because the emission schedule divides by it.
float safe_lifetime(float l) { return std::isfinite(l) ? std::max(l, 0.001f) : 1.0f; }
}  // namespace

CpuParticles3D::CpuParticles3D(std::string name) : GeometryInstance3D(std::move(name)) {
    rng_ = splitmix(next_seed);
}

// The shift leaves 24 bits, which a float holds exactly, so the result is at least 0 and always
// below 1.
float CpuParticles3D::randf() { return (splitmix(rng_) >> 40) / float(1 << 24); }

// Switching on starts the schedule at 0; switching on twice changes nothing. Switching off only
// ends spawning, and living particles play out.
void CpuParticles3D::set_emitting(bool on) {
    if (on == emitting_) return;
    emitting_ = on;
    if (on) {
        time_ = 0.0;
        cycle_done_ = false;
    }
}

void CpuParticles3D::restart() {
    for (Particle& p : particles_) p.alive = false;
    // Cleared first, as `set_emitting(true)` would otherwise return early and leave the clock
    // running.
    emitting_ = false;
    set_emitting(true);
}

int CpuParticles3D::alive_count() const {
    return static_cast<int>(std::count_if(particles_.begin(), particles_.end(),
                                          [](const Particle& p) { return p.alive; }));
}

void CpuParticles3D::integrate(Particle& p, float dt) const {
    // Velocity is updated before position, so a step moves with the speed reached at its end.
    p.velocity += config_.gravity * dt;
    p.position += p.velocity * dt;
    p.angle += p.spin * dt;
    p.age += dt;
    if (p.age >= p.lifetime) p.alive = false;
}

void CpuParticles3D::spawn(Particle& p) {
    const ParticleConfig& c = config_;
    glm::vec3 pos(0.0f);
    if (c.emission_shape == ParticleConfig::Shape::Box)
        pos = (glm::vec3(randf(), randf(), randf()) * 2.0f - 1.0f) * c.emission_box_extents;
    // A direction within the spread cone, uniform over its cap.
    glm::vec3 axis = math::safe_normalize(c.direction);
    if (axis == glm::vec3(0.0f)) axis = {0, 1, 0};
    float spread =
        math::deg_to_rad(std::clamp(std::isfinite(c.spread) ? c.spread : 0.0f, 0.0f, 180.0f));
    // Equal steps in the cosine cover equal areas of a sphere, hence the draw is on the cosine and
    // not the angle. A spread of 180 degrees runs from 1 to -1, the whole sphere.
    float cos_t = 1.0f - randf() * (1.0f - std::cos(spread));
    float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t)), phi = math::TAU * randf();
    // The helper must not be parallel to the axis, or the cross product would be zero and could
    // not be normalised.
    glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    glm::vec3 side = glm::normalize(glm::cross(helper, axis)), up = glm::cross(axis, side);
    glm::vec3 dir = axis * cos_t + (side * std::cos(phi) + up * std::sin(phi)) * sin_t;
    float speed = math::lerp(c.initial_velocity_min, c.initial_velocity_max, randf());
    glm::vec3 vel = dir * speed;
    if (!c.local_coords) {
        const Transform3D& g = global_transform();
        pos = g.xform(pos);
        // The node's scale affects where a particle starts but not its speed, so only the rotation
        // is applied here.
        vel = basis::orthonormalized(g.basis) * vel;
    }
    p.position = pos;
    p.velocity = vel;
    p.axis = math::safe_normalize(glm::vec3(randf(), randf(), randf()) * 2.0f - 1.0f);
    if (p.axis == glm::vec3(0.0f)) p.axis = {0, 1, 0};
    p.angle = 0.0f;
    p.spin = math::deg_to_rad(math::lerp(c.angular_velocity_min, c.angular_velocity_max, randf()));
    p.age = 0.0f;
    p.lifetime = safe_lifetime(c.lifetime);
    p.scale = math::lerp(c.scale_min, c.scale_max, randf());
    p.color = c.color * c.color_initial_ramp.sample(randf());
    p.alive = true;
}

void CpuParticles3D::advance(double dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    int n = std::clamp(config_.amount, 1, MAX_AMOUNT);
    if (int(particles_.size()) != n) particles_.resize(n);
    // Runs before the emission below, so that a particle spawned in this step is not aged twice.
    for (Particle& p : particles_)
        if (p.alive) integrate(p, float(dt));
    if (!emitting_) return;

    // Slot i emits at offset span * i / n into each cycle of one lifetime; a particle due
    // part-way through this step is emitted and then aged by the rest of the step.
    double life = safe_lifetime(config_.lifetime);
    // With 4 slots, a lifetime of 1 s and explosiveness 0 the offsets are 0, 0.25, 0.5 and 0.75.
    // Explosiveness 1 makes the span 0 and all slots emit together.
    double span = life * (1.0 - std::clamp(double(config_.explosiveness), 0.0, 1.0));
    double prev = time_;
    time_ += dt;
    for (int i = 0; i < n && !cycle_done_; ++i) {
        double offset = span * i / n;
        double due;
        if (config_.one_shot) {
            if (offset < prev || offset >= time_) continue;
            due = offset;
        } else {
            // Finds the cycles whose emission time lies from `prev` up to but not including
            // `time_`, so consecutive steps neither skip nor repeat one. For offset 0.25, a step
            // from 0.2 to 0.3 gives first 0 and last 0: due at 0.25 and aged by 0.05.
            double first = std::max(0.0, std::ceil((prev - offset) / life));
            double last = std::ceil((time_ - offset) / life) - 1.0;
            if (last < first) continue;
            // After a long step only the latest emission counts; earlier ones in the same slot are
            // over a lifetime old by now.
            due = offset + last * life;
        }
        spawn(particles_[i]);
        integrate(particles_[i], float(time_ - due));
    }
    // Compares with the last slot's offset, using the same strict bound as the emission test
    // above, so that slot has emitted before the cycle closes.
    if (config_.one_shot && time_ > span * (n - 1) / n) cycle_done_ = true;
    if (cycle_done_ && alive_count() == 0) {
        // Cleared before the signal, so a handler can switch emission on again.
        emitting_ = false;
        finished.emit();
    }
}

Transform3D CpuParticles3D::particle_transform(const Particle& p) const {
    float t = p.lifetime > 0 ? p.age / p.lifetime : 1.0f;
    float s = p.scale * config_.scale_curve.sample(t);
    glm::mat3 rot = basis::from_quat(glm::angleAxis(p.angle, p.axis));
    Transform3D local(rot * basis::from_scale(glm::vec3(s)), p.position);
    // The result is in world space either way; particles kept in world space already include the
    // node's transform from their spawn.
    return config_.local_coords ? global_transform() * local : local;
}

Color CpuParticles3D::particle_color(const Particle& p) const {
    float t = p.lifetime > 0 ? p.age / p.lifetime : 1.0f;
    return p.color * config_.color_ramp.sample(t);
}

AABB CpuParticles3D::particle_bounds(bool world) const {
    float reach = 0.0f;
    if (mesh_) {
        AABB m = mesh_->aabb();
        // The radius about the mesh's origin that holds it at any rotation: corners at -1 and 1 on
        // each axis give about 1.73. Spinning particles thus need no rotated boxes.
        reach = glm::length(glm::max(glm::abs(m.position), glm::abs(m.end())));
    }
    bool first = true;
    AABB box;
    for (const Particle& p : particles_) {
        if (!p.alive) continue;
        glm::vec3 pos = p.position;
        if (world && config_.local_coords) pos = global_transform().xform(pos);
        if (!world && !config_.local_coords) pos = global_transform().xform_inv(pos);
        AABB b = AABB(pos, glm::vec3(0.0f)).grown(reach * std::abs(p.scale));
        // The first box replaces the default one; merging with that would stretch the bounds to
        // the origin.
        box = first ? b : box.merged(b);
        first = false;
    }
    return box;
}

AABB CpuParticles3D::local_aabb() const {
    return config_.visibility_aabb.has_volume() ? config_.visibility_aabb : particle_bounds(false);
}

AABB CpuParticles3D::global_aabb() const {
    if (config_.visibility_aabb.has_volume())
        return config_.visibility_aabb.transformed(global_transform());
    // With nothing alive `particle_bounds` would return a box at the world origin, so the node's
    // own position is used.
    if (alive_count() == 0) return AABB(global_position(), glm::vec3(0.0f));
    return particle_bounds(true);
}

}  // namespace engine
