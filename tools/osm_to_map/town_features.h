#pragma once
#include <cstdint>
#include <string>
#include <vector>

/// The town features the converter keeps, already projected to metres in the game's ground
/// plane: x east, z south (north is -z), the chosen centre at the origin.
namespace osm_to_map {

struct Point {
    double x = 0.0;  ///< metres east of the centre
    double z = 0.0;  ///< metres south of the centre
};
using Points = std::vector<Point>;

/// A green area: park, garden, cemetery, ... (`kind` names which).
struct Park {
    int64_t id = 0;  ///< osmium's area id (way id x 2, relation id x 2 + 1)
    Points pts;      ///< an open ring: the last point does not repeat the first
    std::string kind;
};

/// A lake, pond or basin.
struct WaterArea {
    int64_t id = 0;
    Points pts;  ///< an open ring
};

/// A road or river as a line of a width (m).
struct Line {
    int64_t id = 0;  ///< the way id
    Points pts;      ///< a closed way keeps its repeated first point: the loop's last edge
    double w = 0.0;
    std::string cls;  ///< road class; empty for rivers
};

struct Building {
    int64_t id = 0;
    Points pts;      ///< an open ring
    double h = 0.0;  ///< height (m)
    int c = 0;       ///< colour index, 0..11
};

/// A named landmark.
struct Poi {
    int64_t id = 0;
    Point at;
    std::string name;
};

struct Features {
    std::vector<Park> parks;
    std::vector<WaterArea> water;
    std::vector<Line> rivers;
    std::vector<Line> roads;
    std::vector<Building> buildings;
    std::vector<Poi> pois;
};

}  // namespace osm_to_map
