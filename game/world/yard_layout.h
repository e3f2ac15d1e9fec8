#pragma once
#include <array>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/os/random.h"
#include "game/world/yard_look.h"

namespace engine {
struct Environment;
class Node;
}  // namespace engine

/// Where everything of the backyard stands, and the steps that build it: the environment, the
/// static yard, the props. Metres, y up; the yard is centred on the origin with the house
/// toward -z and the street gate toward +z. The ground is 34 x 34 m, the fences stand at
/// x = +-16.5 and z = +-16.5, and the front fence leaves a gate from x -2.5 to 2.5.
namespace grivvy::yard_layout {

/// A row of the dig-spot table: where the spot is and the item it yields.
struct DigSpotRow {
    glm::vec3 pos;
    std::string_view loot;
};
inline constexpr std::array<DigSpotRow, 4> DIG_SPOTS{{{{-10.0f, 0.0f, -1.0f}, "bone"},
                                                      {{11.0f, 0.0f, 7.0f}, "ball"},
                                                      {{-6.0f, 0.0f, 11.0f}, "bone"},
                                                      {{9.0f, 0.0f, -8.0f}, "sock"}}};

/// A row of the need-station table: the station's fixed node name, its shown name (translated
/// when shown), what it refills (motive, points), its verb, colour, size (diameter, height, -)
/// and place.
struct NeedStationRow {
    std::string_view node_name;
    std::string_view shown_name;
    std::array<std::pair<std::string_view, int>, 2> adverts;
    int advert_count;
    std::string_view verb;
    std::string_view color;
    glm::vec3 size;
    glm::vec3 pos;
};
inline constexpr std::array<NeedStationRow, 3> NEED_STATIONS{{
    {"FoodBowl",
     "Food Bowl",
     {{{"tummy", 35}, {"", 0}}},
     1,
     "munch",
     "#d64f3d",
     {0.5f, 0.18f, 0.5f},
     {-1.8f, 0.8f, -9.8f}},
    {"WaterBowl",
     "Water Bowl",
     {{{"slurp", 40}, {"", 0}}},
     1,
     "glug",
     "#3d8bd6",
     {0.5f, 0.18f, 0.5f},
     {1.8f, 0.8f, -9.8f}},
    {"DogBed",
     "Pet Bed",
     {{{"snooze", 40}, {"play", -5}}},
     2,
     "snore",
     "#8f6fc9",
     {1.3f, 0.2f, 1.3f},
     {-6.5f, 0.0f, -8.0f}},
}};

/// The gardener's loop, and where he and the squirrel start. The west leg runs at x -4.2,
/// clear of the picnic table and its bench (which end at x -4.8).
inline constexpr std::array<glm::vec3, 4> GARDENER_PATROL{
    {{-4.2f, 0.0f, -6.0f}, {5.0f, 0.0f, -6.0f}, {5.0f, 0.0f, -1.0f}, {-4.2f, 0.0f, -1.0f}}};
inline constexpr glm::vec3 GARDENER_START{-4.2f, 0.1f, -6.0f};
inline constexpr glm::vec3 SQUIRREL_START{8.0f, 0.0f, 9.0f};

/// The paddling pool's water volume: its size and centre (its surface is at y 0.5).
inline constexpr glm::vec3 POOL_WATER_SIZE{4.3f, 0.5f, 3.3f};
inline constexpr glm::vec3 POOL_WATER_POS{7.0f, 0.25f, 4.0f};

/// Random level-site spots: x uniform in this range, z in the other, y 0.
inline constexpr float SITE_RANDOM_X = 10.0f;
inline constexpr float SITE_RANDOM_Z_MIN = 8.0f, SITE_RANDOM_Z_MAX = 13.0f;

/// Grass clumps on the lawn: fewer on low-spec builds.
inline constexpr int GRASS_CLUMPS = 420, GRASS_CLUMPS_LOW_SPEC = 180;
inline constexpr int LAWN_FLOWERS = 28;

/// Where the level site of each blueprint id stands, in the order given: its fixed spot, else
/// the next spare spot not yet handed out, else a random spot drawn from `random`.
std::vector<glm::vec3> level_site_positions(const std::vector<std::string>& ids,
                                            engine::os::Random& random);

/// The lawn decoration's keep-out areas: the path, pool, house and deck, flower beds, table,
/// box tower, planks, pet bed and a circle around each dig spot.
yard_look::KeepOut lawn_keep_out();

/// The environment's look (sky, ambient light, tone mapping, adjustments) and the sun, added
/// to `world`; returns the environment.
std::shared_ptr<engine::Environment> build_environment(engine::Node& world);
/// Ground, path, fences, house, deck, table, pool walls, trees, beds and decoration.
void build_static_yard(engine::Node& world);
/// The loose props of the yard, through `Prop::spawn`.
void spawn_props(engine::Node& world);

}  // namespace grivvy::yard_layout
