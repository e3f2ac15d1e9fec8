#pragma once
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/color.h"

namespace engine {
class Node;
class PhysicsWorld;
}  // namespace engine

namespace grivvy {

/// Shared one-shot effects (an expanding ring, a burst of confetti cubes, a floating text) and
/// the sphere overlap several verbs share. Never instantiated: each effect is a node added
/// under the parent the caller gives, which animates and frees itself; meshes, materials and
/// colour tables are cached for the whole run. Main thread only.
class Fx {
  public:
    Fx() = delete;

    /// A cache that is full when a new entry is needed is emptied whole first.
    static constexpr int CACHE_CAP = 64;
    /// Bursts alive at once at most; further calls do nothing.
    static constexpr int MAX_LIVE_BURSTS = 40;
    /// Overlaps examined per query at most.
    static constexpr int MAX_OVERLAPS = 64;

    /// Every distinct body whose shape overlaps the sphere, on the layers of `mask`, leaving
    /// out `exclude`, once each in the order found. The pointers are for the duration of the
    /// call.
    static std::vector<engine::Node*> overlap_sphere(
        const engine::PhysicsWorld& world, glm::vec3 pos, float radius, uint32_t mask,
        const std::vector<const engine::Node*>& exclude = {});
    /// A flat ring at `pos` growing from scale 0.2 to (radius, radius x 0.5, radius) over
    /// `duration` seconds while it fades out.
    static void ring(engine::Node& parent, glm::vec3 pos, float radius, engine::Color color,
                     float duration = 0.45f);
    /// `amount` cubes of edge `size` (m) thrown upward at up to `speed` (m/s), each one of
    /// `colors`, living `lifetime` seconds.
    static void burst(engine::Node& parent, glm::vec3 pos, const std::vector<engine::Color>& colors,
                      int amount = 24, float speed = 5.0f, float size = 0.08f,
                      float lifetime = 1.2f);
    /// A camera-facing text drawn over everything that rises 1.2 m and fades out (1.7 s).
    static void float_text(engine::Node& parent, glm::vec3 pos, const std::string& text,
                           engine::Color color = engine::colors::WHITE, int size = 40);

    /// Bursts in a tree now.
    static int live_bursts();
    /// Cache sizes (for checks).
    static int ring_material_count();
    static int burst_mesh_count();
    static int color_table_count();
};

}  // namespace grivvy
