#pragma once
#include <cmath>

#include "town_features.h"

namespace osm_to_map {

/// A local equirectangular projection around a centre: metres east (+x) and south (+z). Over
/// the few kilometres of a town map it stays within a metre of a true local projection.
class LocalProjection {
  public:
    /// Mean Earth radius (m).
    static constexpr double EARTH_RADIUS = 6371008.8;

    LocalProjection(double lat, double lon)
        : lat0_(lat), lon0_(lon), east_per_degree_(metres_per_degree() * std::cos(rad(lat))) {}

    Point project(double lat, double lon) const {
        return {(lon - lon0_) * east_per_degree_, -(lat - lat0_) * metres_per_degree()};
    }

  private:
    static constexpr double PI = 3.14159265358979323846;
    static double rad(double deg) { return deg * PI / 180.0; }
    static double metres_per_degree() { return EARTH_RADIUS * PI / 180.0; }

    double lat0_, lon0_, east_per_degree_;
};

}  // namespace osm_to_map
