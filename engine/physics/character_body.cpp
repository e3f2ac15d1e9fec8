/*
 * Moves a character by sweeping its shape through the physics world and placing the node itself.
 * Both moves stop short of a hit by safe_margin and write the position once, at the end.
 * move_and_slide covers one step's time, bending motion and velocity along each surface it meets,
 * and uses the floor state left by its previous call to decide whether to snap down.
 */
#include <algorithm>
#include <cmath>

#include "engine/physics/bodies.h"
#include "engine/physics/internal/bullet.h"

namespace engine {

namespace {

constexpr float EPS = 1e-6f;

/// `v` without the part that points into a surface of normal `n`.
glm::vec3 slide(glm::vec3 v, glm::vec3 n) {
    float d = glm::dot(v, n);
    // For v (1, -2, 0) and n (0, 1, 0), d is -2 and the result (1, 0, 0); a v leaving the surface
    // is kept whole.
    return d < 0.0f ? v - n * d : v;
}

glm::vec3 flat(glm::vec3 v, glm::vec3 up) { return v - up * glm::dot(v, up); }

}  // namespace

CharacterBody3D::CharacterBody3D(std::string name)
    : PhysicsBody3D(BodyKind::Character, std::move(name)) {}

bool CharacterBody3D::move_and_slide() {
    BodyImpl& b = impl();
    WorldImpl* w = b.world;
    // Outside a world, or without shapes in it, nothing is swept and the body travels the full
    // motion.
    bool solid = w && b.in_bt;
    float dt = float(w ? w->step_dt : SceneTree::PHYSICS_DT);
    glm::vec3 up = math::safe_normalize(up_direction);
    if (up == glm::vec3(0.0f)) up = {0, 1, 0};
    float floor_cos = std::cos(std::clamp(floor_max_angle, 0.0f, math::PI));
    auto is_floor = [&](glm::vec3 n) { return glm::dot(n, up) >= floor_cos - 1e-4f; };
    auto is_ceiling = [&](glm::vec3 n) { return -glm::dot(n, up) >= floor_cos - 1e-4f; };

    // Must be read before the reset below, because the snap at the end needs the last call's
    // result.
    bool was_on_floor = on_floor_;
    on_floor_ = on_wall_ = on_ceiling_ = false;
    floor_normal_ = wall_normal_ = glm::vec3(0.0f);
    collisions_.clear();
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z))
        velocity = glm::vec3(0.0f);

    glm::vec3 start = global_position();
    glm::vec3 pos = solid ? w->depenetrate(b, start) : start;
    glm::vec3 motion = velocity * dt;
    glm::vec3 last_plane(0.0f);

    for (int i = 0; i < std::max(1, max_slides); ++i) {
        float len = glm::length(motion);
        if (len < EPS) break;
        auto hit = solid ? w->sweep(b, pos, motion) : std::nullopt;
        if (!hit) {
            pos += motion;
            break;
        }
        glm::vec3 dir = motion / len;
        // The clamp keeps a hit nearer than the margin from pulling the body back: 0.05 away with
        // a margin of 0.08 gives 0, not -0.03. The distance held back stays in rest.
        float travel = std::max(0.0f, hit->fraction * len - safe_margin);
        pos += dir * travel;
        glm::vec3 rest = motion - dir * travel;
        glm::vec3 n = hit->normal;
        collisions_.push_back(
            {hit->other ? Ref<Node>(hit->other->node) : Ref<Node>(), hit->point, n});

        if (is_floor(n)) {
            on_floor_ = true;
            floor_normal_ = n;
            if (glm::dot(velocity, up) <= 0.0f) {
                // Landing or walking: keep the horizontal motion and follow the floor's slope,
                // so gravity never drags the body down a walkable slope.
                velocity = flat(velocity, up);
                glm::vec3 f = flat(rest, up);
                // Adds just enough height to lie in the floor plane at unchanged horizontal speed:
                // f (1, 0, 0) on n (-0.6, 0.8, 0) becomes (1, 0.75, 0).
                motion = f - up * (glm::dot(f, n) / std::max(glm::dot(n, up), EPS));
                last_plane = n;
                continue;
            }
            rest = slide(rest, n);
            velocity = slide(velocity, n);
        } else if (is_ceiling(n)) {
            on_ceiling_ = true;
            rest = slide(rest, n);
            velocity = slide(velocity, n);
        } else {
            on_wall_ = true;
            wall_normal_ = n;
            // A wall never lifts the body: what moves along the ground slides along the wall's
            // foot, only the vertical part follows its slope (so a steep slope is slid down,
            // never climbed).
            glm::vec3 nf = flat(n, up);
            float nfl = glm::length(nf);
            glm::vec3 nh = nfl > 1e-4f ? nf / nfl : n;
            auto wall_slide = [&](glm::vec3 v) {
                glm::vec3 vert = up * glm::dot(v, up);
                // With n (-0.8, 0.6, 0), v (1, -1, 0) loses its horizontal part to nh, and its
                // fall turns into (-0.48, -0.64, 0), down the slope.
                return slide(v - vert, nh) + slide(vert, n);
            };
            rest = wall_slide(rest);
            velocity = wall_slide(velocity);
            n = nh;
        }
        // In a crease between two surfaces, move along the crease only.
        if (last_plane != glm::vec3(0.0f) && glm::dot(rest, last_plane) < -EPS) {
            glm::vec3 crease = glm::cross(last_plane, n);
            float cl = glm::length(crease);
            // Nearly parallel planes have no usable crease, so the remainder is dropped and the
            // length check ends the loop next round.
            if (cl < 1e-4f) {
                rest = glm::vec3(0.0f);
            } else {
                crease /= cl;
                rest = crease * glm::dot(rest, crease);
                velocity = crease * glm::dot(velocity, crease);
            }
        }
        last_plane = n;
        motion = rest;
    }

    // Follow the floor down a step or a slope, unless leaving it upward (a jump).
    if (solid && !on_floor_ && was_on_floor && floor_snap_length > 0.0f &&
        glm::dot(velocity, up) <= 1e-4f) {
        // This also finds the floor again for a body at rest, whose zero motion never enters a
        // sweep above. A surface too steep to be floor leaves the position alone, and a snap adds
        // nothing to collisions_.
        auto hit = w->sweep(b, pos, -up * floor_snap_length);
        if (hit && is_floor(hit->normal)) {
            pos -= up * std::max(0.0f, hit->fraction * floor_snap_length - safe_margin);
            on_floor_ = true;
            floor_normal_ = hit->normal;
        }
    }

    last_motion_ = pos - start;
    set_global_position(pos);
    return !collisions_.empty();
}

std::optional<KinematicCollision> CharacterBody3D::move_and_collide(glm::vec3 motion,
                                                                    bool test_only) {
    BodyImpl& b = impl();
    WorldImpl* w = b.world;
    bool solid = w && b.in_bt;
    if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z))
        return std::nullopt;
    glm::vec3 start = global_position();
    // A test starts from the node's exact position, since pushing the body out of overlaps belongs
    // to a real move.
    glm::vec3 pos = solid && !test_only ? w->depenetrate(b, start) : start;
    auto hit = solid ? w->sweep(b, pos, motion) : std::nullopt;
    glm::vec3 travel = motion;
    if (hit) {
        float len = glm::length(motion);
        travel = motion / len * std::max(0.0f, hit->fraction * len - safe_margin);
    }
    if (!test_only) set_global_position(pos + travel);
    if (!hit) return std::nullopt;
    KinematicCollision c;
    c.collider = hit->other ? Ref<Node>(hit->other->node) : Ref<Node>();
    c.position = hit->point;
    c.normal = hit->normal;
    c.travel = travel;
    // A motion of 2 hit at fraction 0.5 with a margin of 0.1 gives travel 0.9 and remainder 1.1.
    c.remainder = motion - travel;
    return c;
}

}  // namespace engine
