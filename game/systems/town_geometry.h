#pragma once
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/scene/mesh_arrays.h"
#include "game/systems/town_map_data.h"

namespace engine::os {
class Random;
}

/// The triangle lists of one town chunk: flat layers (parks, water, rivers, roads, centre
/// dashes), buildings with their collision faces, and the tree spots of parks. Every triangle
/// has three vertices of its own that carry its colour (sRGB) and normal, and faces the way its
/// normal points: seen from that side its corners run clockwise, as the renderer expects.
namespace grivvy::town_geometry {

// Heights of the layers (m); the yard's own ground is at 0.
inline constexpr float GROUND_Y = -0.03f;
inline constexpr float PARK_Y = -0.022f;
inline constexpr float ROAD_Y = -0.015f;
/// Roads of class "trunk" and "primary" lie this much above the others.
inline constexpr float MAJOR_ROAD_LIFT = 0.002f;
inline constexpr float WATER_Y = -0.012f;
inline constexpr float MARKING_Y = -0.012f;
/// Centre dashes lie this much above `MARKING_Y`.
inline constexpr float DASH_LIFT = 0.003f;
/// Roads at least this wide (m) get centre dashes.
inline constexpr float DASHED_WIDTH = 10.0f;

extern const engine::Color PARK_COLOR, CEMETERY_COLOR, WATER_COLOR, DASH_COLOR;
extern const engine::Color TRUNK_COLOR, CROWN_COLOR, LABEL_COLOR, OTHER_ROAD_COLOR;

/// The colour of a road class; "#5e6067" for any class not in the table.
engine::Color road_color(std::string_view cls);
/// Wall and roof colours of a colour index (any whole number).
engine::Color wall_color(int c);
engine::Color roof_color(int c);
/// Parks of these kinds get trees.
bool is_tree_kind(std::string_view kind);

/// Shoelace area: half the sum over each point q and the point p before it (wrapping) of
/// p.x q.z - q.x p.z.
float _signed_area(const town_map::Points& pts);
/// Adds one triangle facing along `normal` (b and c are swapped when needed); its corners go to
/// `faces` too when given, in the same order.
void add_triangle(engine::MeshArrays& out, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 normal,
                  engine::Color color, std::vector<glm::vec3>* faces = nullptr);
/// A filled polygon at height `y`, facing up; nothing when it cannot be triangulated (fewer than
/// three points, no area, self-crossing).
void _add_flat_poly(engine::MeshArrays& out, const town_map::Points& pts, float y,
                    engine::Color color, std::vector<glm::vec3>* faces = nullptr);
/// A line `w` metres wide at height `y`: one quad per pair of points at least 0.01 m apart,
/// each lengthened by 0.45 w at both ends so that consecutive pieces overlap at the joints.
void _add_ribbon(engine::MeshArrays& out, const town_map::Points& pts, float w, float y,
                 engine::Color color);
/// Centre dashes along each pair of points at least 4 m apart: 3 m long from 2 m after the
/// first point, one every 9 m, 0.25 m wide.
void _add_dashes(engine::MeshArrays& out, const town_map::Points& pts);
/// Walls from the ground to `h` and a flat roof; every triangle also goes into `faces`.
/// Edges of no length are skipped.
void _add_building(engine::MeshArrays& out, std::vector<glm::vec3>& faces,
                   const town_map::Points& pts, float h, int c);
/// Tree spots (at ground level) in a park: one per 140 m², at most 90, from up to 6 tries per
/// tree drawn in the bounding box.
std::vector<glm::vec3> _scatter_trees(const town_map::Points& pts, engine::os::Random& rng);
/// A tree's scale, fixed by its spot: 0.8 to 1.3.
float tree_scale(glm::vec3 spot);

}  // namespace grivvy::town_geometry
