#pragma once
#include <array>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string_view>

namespace engine {
class Node;
}

/// Where everything of the main street stands beyond the yard's front gate, and the steps that
/// build it. Yard coordinates (metres, y up): the front fence runs at z = 16.5 with the gate
/// from x -2.5 to 2.5; the street covers x from -31 to 31 and z from 17 to 49. Every piece is
/// a box of a plain material; the pieces that collide are static bodies of the static world.
namespace grivvy::street_layout {

/// A shop front along the far side of the street.
struct Shop {
    std::string_view id;
    float x;                  ///< centre of its front (m)
    std::string_view wall;    ///< wall colour
    std::string_view awning;  ///< colour of the awning's even slats and the sign's outline
    std::string_view sign;    ///< sign text (an English key)
};
inline constexpr std::array<Shop, 5> SHOPS{{
    {"bakery", -22.0f, "#f2c6a0", "#d9534f", "Bakery"},
    {"pet_shop", -11.0f, "#9ad0e8", "#2f7fc1", "Pet Shop"},
    {"cafe", 0.0f, "#ecd98a", "#3c8f5a", "Café"},
    {"flowers", 11.0f, "#f4b6cc", "#c2457a", "Flowers"},
    {"ice_cream", 22.0f, "#bfe8c8", "#f08bb0", "Ice Cream"},
}};

/// The street's edge: a low hedge that shows, over a tall collider nobody sees.
struct Hedge {
    glm::vec2 footprint;  ///< x by z (m)
    glm::vec2 center;     ///< (x, z)
    /// Its collider reaches back to the yard's fence line, so nothing slips along the slot
    /// between the fence and the hedge to where the ground ends.
    bool reaches_fence = false;
};
inline constexpr std::array<Hedge, 5> HEDGES{{
    {{1.0f, 32.0f}, {-30.5f, 33.0f}},
    {{1.0f, 32.0f}, {30.5f, 33.0f}},
    {{62.0f, 1.0f}, {0.0f, 48.5f}},
    {{14.6f, 0.8f}, {-23.7f, 17.4f}, true},
    {{14.6f, 0.8f}, {23.7f, 17.4f}, true},
}};
inline constexpr float HEDGE_HEIGHT = 0.9f;
inline constexpr float HEDGE_WALL_HEIGHT = 4.0f;
/// The yard's front fence line (z, m).
inline constexpr float FENCE_LINE = 16.5f;

/// What the street covers (x, z; m).
inline constexpr glm::vec2 STREET_MIN{-31.0f, 17.0f}, STREET_MAX{31.0f, 49.0f};

/// The café patio's tables (their feet).
inline constexpr std::array<glm::vec3, 3> TABLES{
    {{-3.0f, 0.0f, 36.2f}, {0.0f, 0.0f, 35.2f}, {3.0f, 0.0f, 36.2f}}};
/// The sausage stall's foot, and its vendor's home beside it.
inline constexpr glm::vec3 STALL{-14.0f, 0.0f, 34.5f};
inline constexpr glm::vec3 VENDOR_HOME{-11.8f, 0.0f, 34.5f};  ///< 2.2 m along x from the stall
inline constexpr float VENDOR_DROP = 0.05f;                   ///< m above the ground it is put down

/// The hydrants, in creation order, and where a travelling pet lands beside each.
struct HydrantSpot {
    std::string_view id;
    glm::vec3 pos;
};
inline constexpr std::array<HydrantSpot, 2> HYDRANTS{
    {{"yard", {4.0f, 0.0f, 15.0f}}, {"main_street", {5.0f, 0.0f, 31.0f}}}};
inline constexpr glm::vec3 HYDRANT_ARRIVAL{0.0f, 0.0f, -1.5f};

/// Lawn slab, path from the gate, sidewalks, curbs, the road with its dashes and crossing, and
/// the plaza, under `geo`.
void build_ground(engine::Node& geo);
/// The hedges that close the street off.
void build_hedges(engine::Node& geo);
/// The five shop fronts with their doors, windows, awnings and signs.
void build_shops(engine::Node& geo);
/// The café tables and chairs under `geo`, with their cups, croissants and newspaper spawned
/// into `world` as props.
void build_patio(engine::Node& geo, engine::Node& world);
/// The sausage stall (its vendor is made by the street).
void build_stall(engine::Node& geo);

}  // namespace grivvy::street_layout
